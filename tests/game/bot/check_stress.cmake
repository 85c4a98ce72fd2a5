# Plays one map with the stress bot (pauses, power-ups, retries) and checks
# that it ran clean: a result line, no sanitizer report, no complaint of the
# bot (a pause that did not stop time, a menu that led nowhere), and the live heap at
# the starts of the later attempts flat (the first includes what the first
# load caches).
#   cmake -DGAME=<binary> -DLEVEL=L -DMAP=M -P check_stress.cmake
execute_process(COMMAND ${GAME} --headless --autoplay-stress ${LEVEL} ${MAP} --seed 1
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
set(problems "")
string(REGEX MATCH "result: [a-z ]+ frames=[0-9]+ carrots=[0-9]+/[0-9]+ cups=[0-9]+ lives=[0-9]+" line "${out}")
if(NOT line)
  string(APPEND problems " no result line (exit ${code});")
endif()
foreach(report "AddressSanitizer" "LeakSanitizer" "runtime error:" "autoplay: ")
  string(FIND "${err}" "${report}" at)
  if(NOT at EQUAL -1)
    string(APPEND problems " ${report} report;")
  endif()
endforeach()
string(REGEX MATCHALL "autoplay: attempt [0-9]+ live heap [0-9]+" samples "${out}")
list(LENGTH samples n)
if(NOT n EQUAL 4)
  string(APPEND problems " ${n} attempts, 4 expected;")
else()
  list(GET samples 1 second)
  list(GET samples 3 last)
  string(REGEX REPLACE ".* " "" second "${second}")
  string(REGEX REPLACE ".* " "" last "${last}")
  math(EXPR growth "${last} - ${second}")
  # Two reloads of the map; what may grow is the log's in-memory capture.
  if(growth GREATER 65536)
    string(APPEND problems " live heap grew ${growth} bytes over two retries;")
  endif()
endif()
if(problems)
  message(FATAL_ERROR "level ${LEVEL} map ${MAP}:${problems}\n${out}\n${err}")
endif()
message(STATUS "${line}; heap growth over two retries ${growth} bytes")
