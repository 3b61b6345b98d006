# Autoplay and the balance report: in-process runs of the bot, and the game binary run as a
# child process (reproducibility, the report, Ctrl-C), found through its path.
function(bm_autoplay_wiring)
  add_dependencies(test_autoplay brindlemoor)
  target_compile_definitions(test_autoplay PRIVATE BM_GAME_BINARY="$<TARGET_FILE:brindlemoor>")
endfunction()
# test_autoplay is made after this file is read.
cmake_language(DEFER CALL bm_autoplay_wiring)

set(_deps bm_app bm_bot bm_balance)
