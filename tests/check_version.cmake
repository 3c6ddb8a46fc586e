# cmake -DVERSION=x.y.z -DSOURCE=... -P check_version.cmake
# One version everywhere: what the window says, the metainfo's release and
# the manual pages all follow project(VERSION); the packages, the version
# record and the manifest are made from it.
cmake_minimum_required(VERSION 3.25)
string(REGEX MATCH "^[0-9]+\\.[0-9]+" SHORT "${VERSION}")
set(CHECKS
    "ui/common/uShellTexts.cpp|u\"Version ${SHORT}\""
    "metainfo/org.example.SpeechExtractor.metainfo.xml.in|<release version=\"${VERSION}\""
    "packaging/speech-extractor.1|\"speech-extractor ${VERSION}\""
    "packaging/speech-extract.1|\"speech-extract ${VERSION}\"")
foreach(CHECK IN LISTS CHECKS)
    string(REPLACE "|" ";" PARTS "${CHECK}")
    list(GET PARTS 0 FILE)
    list(GET PARTS 1 WANT)
    file(READ ${SOURCE}/${FILE} TEXT)
    string(FIND "${TEXT}" "${WANT}" AT)
    if(AT EQUAL -1)
        message(FATAL_ERROR "${FILE} does not say ${WANT}")
    endif()
endforeach()
message(STATUS "version ${VERSION} everywhere")
