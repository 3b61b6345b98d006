# Autoplay and the balance report: in-process runs of the bot, and the game binary run as a
# child process (reproducibility, the report, Ctrl-C), found through its path.
function(bm_autoplay_wiring)
  add_dependencies(test_autoplay brindlemoor)
  target_compile_definitions(test_autoplay PRIVATE BM_GAME_BINARY="$<TARGET_FILE:brindlemoor>")
endfunction()
# test_autoplay is made after this file is read.
cmake_language(DEFER CALL bm_autoplay_wiring)

set(_deps bm_app bm_bot bm_balance)

# The long soak on the seeds that once broke the auditor, each a little past the run where it
# did. About a minute in all on the debug build; too slow under the sanitizers (the asan preset
# leaves the label out), where the short soak of every suite still runs.
foreach(_soak IN ITEMS "2;92" "3;352" "5;958" "6;108")
  list(GET _soak 0 _seed)
  list(GET _soak 1 _runs)
  add_test(NAME soak.seed${_seed} COMMAND brindlemoor --headless --autoplay ${_runs} --soak --seed ${_seed})
  set_tests_properties(soak.seed${_seed} PROPERTIES LABELS soak)
endforeach()
