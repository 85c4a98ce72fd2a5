# The window check fails a map whose jump has a window under 4 frames, and names it.
#   cmake -DPYTHON=<python3> -DTOOL=<windows.py> -DSOURCE=<maps source> -P check_window_fails.cmake
execute_process(COMMAND ${PYTHON} ${TOOL} --source ${SOURCE} --maps 00 -j 1
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed a map with a window under 4 frames:\n${out}")
endif()
if(NOT out MATCHES "map 00: walk: the jump at x [0-9.]+ has a window of [0-3] frames, under 4")
  message(FATAL_ERROR "the check failed without naming the narrow jump (exit ${code}):\n${out}\n${err}")
endif()
message(STATUS "${out}")
