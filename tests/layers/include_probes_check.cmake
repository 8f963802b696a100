# Builds each probe target of the layers test: a refused probe (a layer
# including a header of a layer above it) must fail to compile because the
# compiler finds no such header, an allowed one (an include downward) must
# build, so that the refusals fail for that reason and no other.
# Usage: cmake -DBUILD_DIR=<build folder> -DREFUSED=<probe|layer|header,...>
#              -DALLOWED=<probe,...> -P include_probes_check.cmake
function(build_probe probe result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" ALLOWED "${ALLOWED}")
string(REPLACE "," ";" REFUSED "${REFUSED}")
foreach(probe IN LISTS ALLOWED)
  build_probe(${probe} status out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${probe}: an include downward did not build:\n${out}")
  endif()
endforeach()

foreach(entry IN LISTS REFUSED)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 probe)
  list(GET pair 1 layer)
  list(GET pair 2 header)
  build_probe(${probe} status out)
  if(status EQUAL 0)
    message(FATAL_ERROR "${probe}: ${layer} built with an include of ${header}, a layer above it")
  endif()
  string(REPLACE "." "\\." pattern "${header}")
  if(NOT out MATCHES "${pattern}: No such file or directory")
    message(FATAL_ERROR "${probe}: did not build, but not for want of ${header}:\n${out}")
  endif()
  message(STATUS "refused: ${layer} including ${header} (${header}: No such file or directory)")
endforeach()
