cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DEXE=... -P check_imports.cmake
# Fails unless the executable imports from the system's own DLLs only, so
# that it runs copied alone onto any Windows.
set(SYSTEM_DLLS advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleacc.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE DUMP RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" NAMES "${DUMP}")
if(NOT NAMES)
    message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(ENTRY IN LISTS NAMES)
    string(REPLACE "DLL Name: " "" DLL "${ENTRY}")
    string(STRIP "${DLL}" DLL)
    string(TOLOWER "${DLL}" DLL)
    if(NOT DLL IN_LIST SYSTEM_DLLS)
        message(FATAL_ERROR "${EXE} imports ${DLL}, which is not one of the system's DLLs")
    endif()
    message(STATUS "imports ${DLL}")
endforeach()
