# Records an autoplay run, replays the recording, and checks that the replay
# reports the same result line and exit status.
#   cmake -DGAME=<binary> -DLEVEL=L -DMAP=M -DFILE=<recording> -P check_replay.cmake
execute_process(COMMAND ${GAME} --headless --autoplay ${LEVEL} ${MAP} --seed 5 --record ${FILE}
                OUTPUT_VARIABLE played RESULT_VARIABLE playedCode ERROR_QUIET)
execute_process(COMMAND ${GAME} --headless --replay ${FILE}
                OUTPUT_VARIABLE replayed RESULT_VARIABLE replayedCode ERROR_QUIET)
string(REGEX MATCH "result: [^\n]*" a "${played}")
string(REGEX MATCH "result: [^\n]*" b "${replayed}")
if(NOT a)
  message(FATAL_ERROR "the recorded run printed no result line:\n${played}")
endif()
if(NOT a STREQUAL b OR NOT playedCode EQUAL replayedCode)
  message(FATAL_ERROR "played:   ${a} (exit ${playedCode})\nreplayed: ${b} (exit ${replayedCode})")
endif()
message(STATUS "${a}")
