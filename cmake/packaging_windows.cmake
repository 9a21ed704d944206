# The Windows package: a ZIP with orvantix.exe, the sample pictures under
# samples/, the README, the licence, the manual as plain text, the guides and
# their pictures under docs/ and the web page under web/ beside it (`cpack -G ZIP` in
# the Windows build, or the package step of `cmake --workflow --preset
# windows`). The program's own install rule puts it at the top
# (CMAKE_INSTALL_BINDIR is "." there).

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/ DESTINATION samples FILES_MATCHING PATTERN "*.bmp")

# The manual page rendered for reading in Notepad: plain ASCII without the
# terminal's overstrikes, CR LF line ends. mandoc is a Debian package of the
# build's own (tools/debian_packages.txt); without it the ZIP has no manual.
find_program(ORVANTIX_MANDOC mandoc)
find_program(ORVANTIX_COL col)
if(ORVANTIX_MANDOC AND ORVANTIX_COL)
  set(orvantix_manual_text ${PROJECT_BINARY_DIR}/orvantix-manual.txt)
  add_custom_command(
    OUTPUT ${orvantix_manual_text}
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/manual_text.sh ${ORVANTIX_MANDOC} ${ORVANTIX_COL}
            ${orvantix_man_page} ${orvantix_manual_text}
    VERBATIM
    DEPENDS ${orvantix_man_page} ${PROJECT_SOURCE_DIR}/cmake/manual_text.sh
    COMMENT "Rendering the manual page as plain text")
  add_custom_target(orvantix_manual_text ALL DEPENDS ${orvantix_manual_text})
  install(FILES ${orvantix_manual_text} DESTINATION .)
else()
  message(STATUS "mandoc or col not found: the Windows ZIP has no manual as text "
                 "(sudo apt-get install mandoc bsdextrautils)")
endif()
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
