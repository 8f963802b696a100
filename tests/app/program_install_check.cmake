# Installs the build into a fresh prefix and checks that the program is
# there and starts: without a display it says so and ends with status 1.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(program ${PREFIX}/bin/Lexmora)
if(NOT EXISTS ${program})
  message(FATAL_ERROR "not installed: ${program}")
endif()
if(NOT EXISTS ${PREFIX}/share/lexmora/skin/default/html/login.htm)
  message(FATAL_ERROR "the login page is not installed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        LEXMORA_HOME=${PREFIX}/data ${program}
                RESULT_VARIABLE status ERROR_VARIABLE error TIMEOUT 30)
if(NOT status EQUAL 1 OR NOT error MATCHES "no display")
  message(FATAL_ERROR "the installed program did not start as expected: ${status} ${error}")
endif()
# The updater sits beside the program, the folder it updates.
set(updater ${PREFIX}/bin/updater)
if(NOT EXISTS ${updater})
  message(FATAL_ERROR "not installed beside the program: ${updater}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        LEXMORA_HOME=${PREFIX}/data ${updater}
                RESULT_VARIABLE status ERROR_VARIABLE error TIMEOUT 30)
if(NOT status EQUAL 1 OR NOT error MATCHES "no display")
  message(FATAL_ERROR "the installed updater did not start as expected: ${status} ${error}")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "program installed: ${program}")
