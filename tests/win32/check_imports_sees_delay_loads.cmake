cmake_minimum_required(VERSION 3.25)
# cmake -DCXX=... -DSOURCE=delay_load.cpp -DDIR=... -DLLD_LINK=... -DDLLTOOL=... -DREADOBJ=...
#       -DCHECK=check_imports.cmake -DLIST=allowed-imports.txt -P check_imports_sees_delay_loads.cmake
# The import check must fail on a program (x64, linked by lld) that
# delay-loads a function the list doesn't name: llvm-readobj shows a delay
# import's functions nested deeper than a load-time import's.
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${DIR}/shell32.def "LIBRARY SHELL32.dll\nEXPORTS\nSHFileOperationW\n")
execute_process(COMMAND ${DLLTOOL} -m i386:x86-64 -d ${DIR}/shell32.def -l ${DIR}/shell32.lib
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CXX} -c -O2 -fno-exceptions ${SOURCE} -o ${DIR}/delay_load.o COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CXX} -print-file-name=libkernel32.a OUTPUT_VARIABLE KERNEL32 OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(LIBS "${KERNEL32}" DIRECTORY)
execute_process(COMMAND ${LLD_LINK} /out:${DIR}/delay_load.exe /entry:mainCRTStartup /subsystem:console
                        ${DIR}/delay_load.o ${DIR}/shell32.lib /libpath:${LIBS} libkernel32.a libmingwex.a libmsvcrt.a
                        /delayload:shell32.dll /alternatename:__image_base__=__ImageBase
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${READOBJ} --coff-imports ${DIR}/delay_load.exe OUTPUT_VARIABLE LISTING)
if(NOT LISTING MATCHES "DelayImport {")
    message(FATAL_ERROR "lld made no delay import:\n${LISTING}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DEXE=${DIR}/delay_load.exe -DLIST=${LIST} -DARCH=x64 -DREADOBJ=${READOBJ}
                        -P ${CHECK}
                RESULT_VARIABLE STATUS OUTPUT_VARIABLE OUT ERROR_VARIABLE OUT)
if(STATUS EQUAL 0 OR NOT OUT MATCHES "shell32.dll SHFileOperationW: not in the list")
    message(FATAL_ERROR "the import check passed a delay-loaded import it doesn't list:\n${OUT}")
endif()
message(STATUS "the import check refuses the delay-loaded shell32.dll SHFileOperationW")
