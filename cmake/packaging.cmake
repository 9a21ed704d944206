# Install rules for the manual page and the documentation, and the Debian
# package that CPack builds from them (`cpack -G DEB` in a build directory).
# The binary's own install rule stands beside its target.

include(GNUInstallDirs)

# The manual page goes in compressed, as Debian packages carry it; without gzip
# it is installed as it is.
find_program(ORVANTIX_GZIP gzip)
set(orvantix_man_source ${PROJECT_SOURCE_DIR}/docs/orvantix.1)
if(ORVANTIX_GZIP)
  set(orvantix_man_page ${PROJECT_BINARY_DIR}/man/orvantix.1.gz)
  add_custom_command(
    OUTPUT ${orvantix_man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${orvantix_man_source} ${PROJECT_BINARY_DIR}/man/orvantix.1
    COMMAND ${ORVANTIX_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/orvantix.1
    DEPENDS ${orvantix_man_source}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(orvantix_man_page ALL DEPENDS ${orvantix_man_page})
else()
  set(orvantix_man_page ${orvantix_man_source})
endif()
install(FILES ${orvantix_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README links to the guides under docs/, so they keep that place beside it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")
# Debian looks for the licence under this name.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvantix)
set(CPACK_PACKAGE_VENDOR "The ORVANTIX developers")
set(CPACK_PACKAGE_CONTACT "ORVANTIX developers <dev@orvantix.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn small 24-bit bitmaps into Bascom data tables of RGB565 colours")
# Debian shows the lines of the long description as they are, so keep them short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ORVANTIX is a full-screen terminal program. It lists the directories and"
  "the .bmp files of the current directory, and converts a chosen 24-bit"
  "bitmap of up to 176 x 132 pixels into a text file of Bascom data lines,"
  "one RGB565 colour per pixel, written beside the picture. Three formats"
  "are offered: 16-bit words, high and low bytes, and run-length triples.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME orvantix)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ORVANTIX developers <dev@orvantix.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libc, libgcc and libstdc++ dependencies come from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(ORVANTIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT ORVANTIX_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps not found: install dpkg-dev before building the Debian package")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/" "\\\\.swp$")

include(CPack)
