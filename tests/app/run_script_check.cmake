# scripts/run as a first start meets it, with cmake, the programs and the
# local service stood in for by scripts that write down how they were
# called: it builds only the programs it runs (the tests are scripts/test's),
# and on a service port of its own it gives the service and the program an
# update server port derived from it, so two copies do not meet.
# Needs SOURCE_DIR and WORK (a folder of its own).
file(REMOVE_RECURSE ${WORK})
set(stubs ${WORK}/bin)
set(build ${WORK}/build)
file(MAKE_DIRECTORY ${stubs} ${build}/service)

function(stub path body)
  file(WRITE ${path} "#!/usr/bin/env bash\n${body}\n")
  file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
stub(${stubs}/cmake "echo \"$*\" >> ${WORK}/cmake.log")
stub(${build}/Lexmora "env | grep '^LEXMORA_UPDATE' | sort > ${WORK}/program.env")
stub(${build}/service/lexmora-service "echo \"$* $LEXMORA_UPDATE_PORT\" > ${WORK}/service.args; exec sleep 30")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${stubs}:$ENV{PATH}" LEXMORA_BUILD_DIR=${build}
                        --unset=LEXMORA_SERVICE_URL --unset=LEXMORA_UPDATE_URL --unset=LEXMORA_UPDATE_PORT
                        LEXMORA_SERVICE_PORT=9100 ${SOURCE_DIR}/scripts/run
                RESULT_VARIABLE status ERROR_VARIABLE error TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/run failed: ${status} ${error}")
endif()

file(STRINGS ${WORK}/cmake.log calls)
list(FILTER calls INCLUDE REGEX "--build")
if(NOT calls MATCHES "--target Lexmora" OR NOT calls MATCHES "--target updater"
   OR NOT calls MATCHES "--target lexmora-service")
  message(FATAL_ERROR "scripts/run does not build only the programs: cmake ${calls}")
endif()
file(READ ${WORK}/service.args service)
if(NOT service MATCHES "^9100 6730")
  message(FATAL_ERROR "the service was not started on 9100 with its update server on 6730: ${service}")
endif()
file(READ ${WORK}/program.env program)
if(NOT program MATCHES "LEXMORA_UPDATE_URL=http://127.0.0.1:6730")
  message(FATAL_ERROR "the program asks another update server: ${program}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "scripts/run builds the programs and derives the update port")
