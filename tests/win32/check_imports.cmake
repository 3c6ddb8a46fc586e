cmake_minimum_required(VERSION 3.25)
# cmake -DEXE=... -DLIST=allowed-imports.txt -DARCH=x86|x64 -DREADOBJ=llvm-readobj [-DPRINT=ON]
#       -P check_imports.cmake
# Fails unless the executable is for ARCH and every function it imports,
# at load time or delay-loaded, is in the list, from one of the system's
# own DLLs and old enough for XP on that architecture, so that it runs
# copied alone onto any Windows from XP on; and unless each DLL it imports
# is one that no DLL beside it can stand in for. llvm-readobj reads the PE
# file's import tables. PRINT lists the imports.
if(ARCH STREQUAL "x64")
    set(OLD_ENOUGH 2000 xp xp64)
    set(MACHINE IMAGE_FILE_MACHINE_AMD64)
else()
    set(OLD_ENOUGH 2000 xp)
    set(MACHINE IMAGE_FILE_MACHINE_I386)
endif()

# The loader looks beside the program first for any DLL but the KnownDLLs,
# which it takes from the system folder; the common controls come from the
# side-by-side store the manifest names. Any other DLL is loaded at run
# time by its full path in the system folder.
set(KNOWN_DLLS advapi32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll
    user32.dll comctl32.dll)

file(STRINGS ${LIST} ROWS REGEX "^[^#]")
foreach(ROW IN LISTS ROWS)
    if(NOT ROW MATCHES "^([^ ]+) +([^ ]+) +([^ ]+)$")
        message(FATAL_ERROR "${LIST}: a row that is not 'dll function oldest': ${ROW}")
    endif()
    set(OLDEST_${CMAKE_MATCH_1}!${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
endforeach()

execute_process(COMMAND ${READOBJ} --file-headers --coff-imports ${EXE}
                OUTPUT_VARIABLE LISTING RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "${READOBJ} can't read ${EXE}")
endif()
string(REGEX MATCH "Machine: ([A-Z0-9_]+)" _ "${LISTING}")
if(NOT CMAKE_MATCH_1 STREQUAL MACHINE)
    message(FATAL_ERROR "${EXE} is for ${CMAKE_MATCH_1}, not ${MACHINE} (${ARCH})")
endif()

# Each Import or DelayImport block: its DLL's name, then one Symbol line per
# function, "Symbol: Name (hint)", the name empty for an import by ordinal.
# A delay import's Symbol lines are nested a level deeper, each in an
# Import block of its own.
string(REPLACE "\n" ";" LINES "${LISTING}")
set(COUNT 0)
foreach(LINE IN LISTS LINES)
    if(LINE MATCHES "^  Name: (.+)$")
        string(TOLOWER "${CMAKE_MATCH_1}" DLL)
        if(NOT DLL IN_LIST KNOWN_DLLS)
            string(APPEND PROBLEMS "\n  ${DLL}: no KnownDLL, so a DLL of that name beside the program is loaded")
        endif()
    elseif(LINE MATCHES "^ +Symbol: ([^ ]*) \\(([0-9]+)\\)$")
        set(FUNCTION "${CMAKE_MATCH_1}")
        math(EXPR COUNT "${COUNT} + 1")
        if(PRINT)
            message("${DLL} ${FUNCTION}")
        endif()
        set(KEY OLDEST_${DLL}!${FUNCTION})
        if(FUNCTION STREQUAL "")
            string(APPEND PROBLEMS "\n  ${DLL}: an import by ordinal (${CMAKE_MATCH_2})")
        elseif(NOT DEFINED ${KEY})
            string(APPEND PROBLEMS "\n  ${DLL} ${FUNCTION}: not in the list")
        elseif(NOT ${KEY} IN_LIST OLD_ENOUGH)
            string(APPEND PROBLEMS "\n  ${DLL} ${FUNCTION}: from ${${KEY}}, too new for XP on ${ARCH}")
        endif()
    endif()
endforeach()
if(COUNT EQUAL 0)
    message(FATAL_ERROR "no imports found in ${EXE}")
endif()
if(PROBLEMS)
    message(FATAL_ERROR "${EXE} makes imports XP can't resolve:${PROBLEMS}")
endif()
message(STATUS "${COUNT} imports, each in the list and old enough for XP on ${ARCH}")
