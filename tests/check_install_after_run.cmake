# cmake -DSOURCE=... -DWORK=... -P check_install_after_run.cmake
# Builds what scripts/run.sh builds, the program's target alone, in a fresh
# folder, then installs it as the README has a user do right after.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -DCMAKE_BUILD_TYPE=Release
                OUTPUT_QUIET RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "configure failed")
endif()
cmake_host_system_information(RESULT CORES QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --parallel ${CORES} --target speech-extractor
                OUTPUT_QUIET RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "the program's target did not build")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${WORK}/build -DWORK=${WORK}/prefix
                        -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "the install after building the program's target failed")
endif()
file(REMOVE_RECURSE ${WORK})
