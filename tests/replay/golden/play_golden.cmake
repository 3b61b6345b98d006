# Plays golden.bmreplay headless: every stored check must match, and the final state must be the
# one in golden.state. A difference names the second and the first object that differs.
file(READ ${GOLDEN}/golden.state _expected)
string(STRIP "${_expected}" _expected)
execute_process(COMMAND ${EXE} --headless --replay ${GOLDEN}/golden.bmreplay RESULT_VARIABLE rc ERROR_VARIABLE err)
message("${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the golden replay played back with exit ${rc}; if the game is meant to play differently "
    "now, record it again with scripts/record-golden and commit it")
endif()
string(REGEX MATCH "final state ([0-9a-f]+)" _found "${err}")
if(NOT CMAKE_MATCH_1 STREQUAL _expected)
  message(FATAL_ERROR "the golden replay ended in state '${CMAKE_MATCH_1}', expected '${_expected}'")
endif()
