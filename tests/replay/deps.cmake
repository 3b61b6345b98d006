# Replays: the file format, recording and playing back in this process, the crash report's
# replay in a child process, and the game binary's --record and --replay.
function(bm_replay_wiring)
  add_dependencies(test_replay brindlemoor)
  target_compile_definitions(test_replay PRIVATE BM_GAME_BINARY="$<TARGET_FILE:brindlemoor>")
endfunction()
# test_replay is made after this file is read.
cmake_language(DEFER CALL bm_replay_wiring)

set(_deps bm_app bm_bot bm_balance)

# The golden replay: every build (debug, release, the sanitizers) plays it back to the same final
# state. scripts/record-golden records it again after a change meant to alter the game.
add_test(NAME replay.golden
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY
    ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:brindlemoor> -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/replay/golden
    -P ${CMAKE_CURRENT_SOURCE_DIR}/replay/golden/play_golden.cmake)
set_tests_properties(replay.golden PROPERTIES LABELS replay)
