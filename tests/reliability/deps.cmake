# Reliability: crash safety with a real child process, late SDK notifications, secrets and file
# modes of a scripted game. The child processes are built here and found through their paths.
add_executable(reliability_save_churn ${CMAKE_CURRENT_LIST_DIR}/helper/save_churn.cpp)
target_link_libraries(reliability_save_churn PRIVATE bm_game)

function(bm_reliability_wiring)
  add_dependencies(test_reliability reliability_save_churn brindlemoor)
  target_compile_definitions(test_reliability PRIVATE
    BM_SAVE_CHURN="$<TARGET_FILE:reliability_save_churn>"
    BM_GAME_BINARY="$<TARGET_FILE:brindlemoor>")
endfunction()
# test_reliability is made after this file is read.
cmake_language(DEFER CALL bm_reliability_wiring)

set(_deps bm_app bm_test_servers)
