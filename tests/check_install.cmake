# cmake -DBUILD=... -DWORK=... -P check_install.cmake
# Installs the build into a scratch prefix and checks what desktops need.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK} OUTPUT_QUIET RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "install failed")
endif()
set(EXPECTED
    bin/speech-extractor
    bin/speech-extract
    share/man/man1/speech-extract.1.gz
    share/applications/org.example.SpeechExtractor.desktop
    share/metainfo/org.example.SpeechExtractor.metainfo.xml)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND EXPECTED share/icons/hicolor/${size}x${size}/apps/speech-extractor.png)
endforeach()
foreach(path ${EXPECTED})
    if(NOT EXISTS ${WORK}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
