# Runs one scenario script on an empty data folder; the script's own expects decide. A script
# that tests the runner's own failures says so in its header:
#   # exit: N          the exit status it must end with (default 0)
#   # stderr: TEXT     a text the messages must contain
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
# The device starts online, whatever network the machine running the tests has; a script that
# starts offline says `net offline` and `restart`.
file(WRITE ${WORK}/data/settings.toml "[network]\nreachability = \"online\"\n")
file(STRINGS ${SCRIPT} _exit REGEX "^# exit: [0-9]+$")
file(STRINGS ${SCRIPT} _stderr REGEX "^# stderr: ")
set(expected 0)
if(_exit)
  string(REGEX REPLACE "^# exit: " "" expected "${_exit}")
endif()
execute_process(COMMAND ${EXE} --headless --script ${SCRIPT} --data-dir ${WORK}/data
  RESULT_VARIABLE rc ERROR_VARIABLE err)
message("${err}")
if(NOT rc EQUAL expected)
  message(FATAL_ERROR "scenario ${SCRIPT} exited with ${rc}, expected ${expected}")
endif()
foreach(line IN LISTS _stderr)
  string(REGEX REPLACE "^# stderr: " "" text "${line}")
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "scenario ${SCRIPT}: the messages do not contain \"${text}\"")
  endif()
endforeach()
# Every run leaves a replay in the data folder; played back, it must reach the same state at
# every check, whatever the script's own outcome was.
file(GLOB _replays ${WORK}/data/replays/*.bmreplay)
list(LENGTH _replays _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "scenario ${SCRIPT}: ${_count} replays in the data folder, expected 1")
endif()
execute_process(COMMAND ${EXE} --headless --replay ${_replays} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message("${err}")
  message(FATAL_ERROR "scenario ${SCRIPT}: its replay played back with exit ${rc}")
endif()
