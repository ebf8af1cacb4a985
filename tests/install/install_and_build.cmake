# cmake -P script: see CMakeLists.txt in this folder.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output expected_file)
  file(READ ${expected_file} expected)
  if(NOT last_output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${expected_file}:\n--- got\n${last_output}--- want\n${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/u4/u4.h lib/libu4.a bin/builder_demo lib/no_pi_preload.so lib/cmake/u4/u4Config.cmake
          lib/pkgconfig/u4.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/examples -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/examples)
run(${WORK_DIR}/examples/word_count ${DATA_DIR}/words.txt)
expect_output(${DATA_DIR}/words.expected)
run(${WORK_DIR}/examples/sort_lines ${DATA_DIR}/lines.txt)
expect_output(${DATA_DIR}/lines.expected)

# The pkg-config file.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(${PKG_CONFIG} --cflags --libs u4)
  separate_arguments(flags UNIX_COMMAND "${last_output}")
  run(${CXX} ${SOURCE_DIR}/examples/sort_lines.cpp ${flags} -o ${WORK_DIR}/sort_lines_pc)
  run(${WORK_DIR}/sort_lines_pc ${DATA_DIR}/lines.txt)
  expect_output(${DATA_DIR}/lines.expected)
endif()
