# Install rules for the manual page and the documentation, and the Debian
# package that CPack builds from them (`cpack -G DEB` in a build directory).
# The binary's own install rule stands beside its target.

include(GNUInstallDirs)

# The manual page gets the project's version here, at configure time, so every
# build directory holds a finished page: `man -l <build>/man/orvantix.1`.
set(orvantix_man_page ${PROJECT_BINARY_DIR}/man/orvantix.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/orvantix.1 ${orvantix_man_page} @ONLY)

# The web page's site, as the web preset builds it, goes into both packages
# beside the program when it is there at install time (`web/` in the ZIP,
# share/orvantix/web otherwise): it opens from that folder as it is.
set(ORVANTIX_WEB_SITE "${PROJECT_SOURCE_DIR}/build/web/site" CACHE PATH
    "A built web page (the web preset's site folder) to install beside the program")
if(EXISTS ${ORVANTIX_WEB_SITE}/index.html)
  message(STATUS "The packages take the web page from ${ORVANTIX_WEB_SITE}")
else()
  message(STATUS "No web page at ${ORVANTIX_WEB_SITE} yet: the packages take it if it is there when they are made "
                 "(cmake --workflow --preset web)")
endif()
function(orvantix_install_web_site destination)
  install(DIRECTORY ${ORVANTIX_WEB_SITE}/ DESTINATION ${destination} OPTIONAL
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.js" PATTERN "*.svg")
endfunction()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
  return()
endif()

orvantix_install_web_site(${CMAKE_INSTALL_DATADIR}/orvantix/web)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvantix)

# Debian packages carry their manual pages and changelogs compressed; without
# gzip they are installed as they are.
find_program(ORVANTIX_GZIP gzip)
function(orvantix_compressed_copy source destination_dir target)
  if(NOT ORVANTIX_GZIP)
    install(FILES ${source} DESTINATION ${destination_dir})
    return()
  endif()
  get_filename_component(name ${source} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
    COMMAND ${ORVANTIX_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination_dir})
endfunction()

orvantix_compressed_copy(${orvantix_man_page} ${CMAKE_INSTALL_MANDIR}/man1 orvantix_man_page)
# The changelog, in Debian's format, whose newest entry is this version.
orvantix_compressed_copy(${PROJECT_SOURCE_DIR}/cmake/changelog ${CMAKE_INSTALL_DOCDIR}
                         orvantix_changelog)

# The README links to the guides under docs/, so they keep that place beside it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.svg" PATTERN "*.png")
# The licence, once, under the name Debian looks for.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# Completion for bash, where bash-completion loads it when orvantix is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/shell-completion/orvantix.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvantix)

# A stripped program still holds the compilers' .comment notes; Debian's own
# packages drop them, and so does this install when it strips.
find_program(ORVANTIX_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(ORVANTIX_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${ORVANTIX_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvantix\"
                      RESULT_VARIABLE orvantix_objcopy_status)
      if(NOT orvantix_objcopy_status EQUAL 0)
        message(FATAL_ERROR \"objcopy could not drop the .comment section\")
      endif()
    endif()")
endif()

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
