# cmake -DEXE=... -DREADELF=readelf -P check_no_toolkit.cmake
# Fails unless the ELF program EXE needs libraries, and none of them is a
# toolkit's or a display's (Qt, X11, xcb, Wayland, OpenGL), so that it runs
# where no desktop is installed.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${READELF} --dynamic ${EXE} OUTPUT_VARIABLE LISTING RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "${READELF} can't read ${EXE}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" ROWS "${LISTING}")
if(NOT ROWS)
    message(FATAL_ERROR "${EXE} needs no library at all: not the listing this check reads")
endif()
set(NEEDED "")
foreach(ROW IN LISTS ROWS)
    string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" LIBRARY "${ROW}")
    list(APPEND NEEDED ${LIBRARY})
    if(LIBRARY MATCHES "^lib(Qt|X11|xcb|wayland|GL|EGL|OpenGL)")
        message(FATAL_ERROR "${EXE} needs ${LIBRARY}")
    endif()
endforeach()
message(STATUS "${EXE} needs only ${NEEDED}")
