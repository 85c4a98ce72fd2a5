# The press-window check fails a line whose press has a window under 4 frames, and one that
# loses a life, naming each; a stand-in game gives the recordings and replays.
#   cmake -DPYTHON=<python3> -DTOOL=<press_windows.py> -DGAME=<fake_game.py> -P check_press_window_fails.cmake
foreach(case narrow lose)
  if(case STREQUAL "lose")
    set(ENV{FAKE_LOSE} 1)
    set(want "map 00 touch-walk: lost a life at frames \\[210\\]")
  else()
    unset(ENV{FAKE_LOSE})
    set(want "map 00 touch-walk: a window of 3 frames, under 4")
  endif()
  execute_process(COMMAND ${PYTHON} ${TOOL} --check --maps 00 -j 1 --game ${GAME}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  if(code EQUAL 0)
    message(FATAL_ERROR "${case}: the check passed:\n${out}")
  endif()
  if(NOT out MATCHES "${want}")
    message(FATAL_ERROR "${case}: the check failed without naming it (exit ${code}):\n${out}\n${err}")
  endif()
endforeach()
unset(ENV{FAKE_LOSE})
# The full measure gives the second press its 3 frames and the others their room.
execute_process(COMMAND ${PYTHON} ${TOOL} --maps 00 --lines keys-walk -j 1 --game ${GAME}
                OUTPUT_VARIABLE out RESULT_VARIABLE code)
if(NOT out MATCHES "00 keys-walk +jumps +3 narrowest +3 median +61")
  message(FATAL_ERROR "the full measure is off:\n${out}")
endif()
message(STATUS "${out}")
