# The Windows packages, made by CPack from an install: a portable zip of the
# Win32 program and the command line. On Linux the install is what
# Debian's tools package (debian/): the manual pages are made here.
#   cpack --config BUILD/CPackConfig.cmake -B dist
set(CPACK_PACKAGE_NAME speech-extractor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Speech Extractor contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "extract the speech samples of a talkie game prototype")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://speech-extractor.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
    # Unpack and run: the program, a short text for its users and the
    # licence, side by side, with the line ends every Notepad shows.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${PROJECT_BINARY_DIR}/packaging/README.txt
                   @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
            DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    # win64 for x64 Windows, win32 for x86 (which 64-bit Windows runs too).
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_PACKAGE_FILE_NAME speech-extractor-${PROJECT_VERSION}-win64)
    else()
        set(CPACK_PACKAGE_FILE_NAME speech-extractor-${PROJECT_VERSION}-win32)
    endif()
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # The program is stripped as it is linked; stripping it again would
    # stamp the PE header with the time.
    set(CPACK_STRIP_FILES OFF)
else()
    include(GNUInstallDirs)
    # The window's manual page and the command line's, both dated as the
    # changelog's newest entry in man-pages(7)'s form (YYYY-MM-DD), and
    # compressed as Debian has them, without a time stamp. Debian's tools
    # install the changelog and the copyright file.
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog SPEECH_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
    if(NOT SPEECH_TRAILER MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "debian/changelog: no date in its first entry's trailer line")
    endif()
    set(SPEECH_MAN_DAY ${CMAKE_MATCH_1})
    set(SPEECH_MAN_YEAR ${CMAKE_MATCH_3})
    set(SPEECH_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND SPEECH_MONTHS ${CMAKE_MATCH_2} SPEECH_MAN_MONTH)
    if(SPEECH_MAN_MONTH EQUAL -1)
        message(FATAL_ERROR "debian/changelog: no month named ${CMAKE_MATCH_2}")
    endif()
    math(EXPR SPEECH_MAN_MONTH "${SPEECH_MAN_MONTH} + 1" OUTPUT_FORMAT DECIMAL)
    string(LENGTH ${SPEECH_MAN_MONTH} SPEECH_MAN_LENGTH)
    if(SPEECH_MAN_LENGTH EQUAL 1)
        set(SPEECH_MAN_MONTH 0${SPEECH_MAN_MONTH})
    endif()
    string(LENGTH ${SPEECH_MAN_DAY} SPEECH_MAN_LENGTH)
    if(SPEECH_MAN_LENGTH EQUAL 1)
        set(SPEECH_MAN_DAY 0${SPEECH_MAN_DAY})
    endif()
    set(SPEECH_MAN_DATE ${SPEECH_MAN_YEAR}-${SPEECH_MAN_MONTH}-${SPEECH_MAN_DAY})
    set(SPEECH_MAN_PAGES speech-extractor.1 speech-extract.1)
    set(SPEECH_MAN_COMMANDS "")
    set(SPEECH_MAN_OUTPUTS "")
    foreach(page ${SPEECH_MAN_PAGES})
        configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${PROJECT_BINARY_DIR}/packaging/dated/${page} @ONLY)
        list(APPEND SPEECH_MAN_COMMANDS
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/packaging/dated/${page} ${PROJECT_BINARY_DIR}/packaging/${page}
            COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/${page})
        list(APPEND SPEECH_MAN_OUTPUTS ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
    endforeach()
    list(TRANSFORM SPEECH_MAN_PAGES PREPEND ${PROJECT_BINARY_DIR}/packaging/dated/ OUTPUT_VARIABLE SPEECH_MAN_SOURCES)
    add_custom_command(
        OUTPUT ${SPEECH_MAN_OUTPUTS}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
        ${SPEECH_MAN_COMMANDS}
        DEPENDS ${SPEECH_MAN_SOURCES}
        VERBATIM)
    add_custom_target(package_docs ALL DEPENDS ${SPEECH_MAN_OUTPUTS})
    # Building the program alone (scripts/run.sh) makes all that its
    # install takes, so that an install can follow either README command.
    # The command line is part of that install too.
    if(TARGET speech-extractor)
        add_dependencies(speech-extractor package_docs speech-extract)
    endif()
    install(FILES ${SPEECH_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(WIN32)
    include(CPack)
endif()
