# cmake -DTOOL=... [-DARGS=a;b] -DFILE=... [-DEXPECT=text] -P validate_quietly.cmake
# Runs a validator on FILE. It must succeed and, unless EXPECT names the one
# line of success it prints, say nothing at all: no error, warning or hint.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${TOOL} ${ARGS} ${FILE} OUTPUT_VARIABLE OUT ERROR_VARIABLE ERR RESULT_VARIABLE STATUS)
string(STRIP "${OUT}${ERR}" SAID)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${FILE}:\n${SAID}")
endif()
if(DEFINED EXPECT)
    string(REGEX REPLACE "[^\n]*${EXPECT}[^\n]*" "" SAID "${SAID}")
    string(STRIP "${SAID}" SAID)
endif()
if(NOT SAID STREQUAL "")
    message(FATAL_ERROR "${TOOL} has remarks on ${FILE}:\n${SAID}")
endif()
