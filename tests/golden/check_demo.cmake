# Runs builder_demo and checks it (cmake -P).
#   MODE=report: exit status 0 and standard output equal to GOLDEN byte for
#                byte, where each @TIME@ stands for a timing "<digits>.<2 digits> ms".
#   MODE=full:   standard output on /dev/full: a non-zero status, an error
#                report on standard error, and no "Done." anywhere.
cmake_minimum_required(VERSION 3.25)

if(MODE STREQUAL "report")
  execute_process(COMMAND "${DEMO}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "builder_demo ended with ${status}\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "builder_demo wrote to standard error:\n${err}")
  endif()
  # Only the two timing lines may vary, and only in the digits of the time.
  set(actual "${out}")
  foreach(label IN ITEMS "Append 100000 chars: " "String concat 10000 chars: ")
    string(REGEX REPLACE "\n${label}[0-9]+\\.[0-9][0-9] ms\n" "\n${label}@TIME@\n" actual "${actual}")
  endforeach()
  file(READ "${GOLDEN}" expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "builder_demo report differs.\n--- expected\n${expected}--- actual\n${out}---")
  endif()
elseif(MODE STREQUAL "full")
  execute_process(COMMAND "${DEMO}" RESULT_VARIABLE status OUTPUT_FILE /dev/full ERROR_VARIABLE err)
  if(status STREQUAL "0")
    message(FATAL_ERROR "builder_demo >/dev/full exited with status 0")
  endif()
  if(err STREQUAL "")
    message(FATAL_ERROR "builder_demo >/dev/full failed (${status}) without a report on standard error")
  endif()
  if(err MATCHES "Done\\.")
    message(FATAL_ERROR "builder_demo >/dev/full wrote \"Done.\":\n${err}")
  endif()
  message(STATUS "builder_demo >/dev/full: ${status}; ${err}")
else()
  message(FATAL_ERROR "MODE must be report or full")
endif()
