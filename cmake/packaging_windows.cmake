# The Windows package: a ZIP with orvantix.exe, the README, the licence, the
# guides under docs/ and the web page under web/ beside it (`cpack -G ZIP` in
# the Windows build, or the package step of `cmake --workflow --preset
# windows`). The program's own install rule puts it at the top
# (CMAKE_INSTALL_BINDIR is "." there).

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
orvantix_install_web_site(web)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
        DESTINATION docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.svg" PATTERN "*.png")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvantix)
set(CPACK_PACKAGE_VENDOR "The ORVANTIX developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn small 24-bit bitmaps into Bascom data tables of RGB565 colours")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME orvantix-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
