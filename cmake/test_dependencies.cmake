# What the tests need beyond a C++ compiler. Each missing piece is named by the
# Debian package that brings it, all in one error, so one apt-get mends the
# configure; tools/test installs them itself. The program alone needs none of
# this: -DORVANTIX_BUILD_TESTS=OFF (the "run" preset) skips the lot.

set(orvantix_missing_packages)

# A cross build compiles GoogleTest from its sources (cmake/googletest.cmake).
if(CMAKE_CROSSCOMPILING)
  set(ORVANTIX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  if(NOT EXISTS ${ORVANTIX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    list(APPEND orvantix_missing_packages googletest)
  endif()
else()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND orvantix_missing_packages libgtest-dev)
  endif()
endif()

# The picture decoder, which the tests also use to write pictures of other formats.
if(NOT ORVANTIX_STB_INCLUDE_DIR)
  list(APPEND orvantix_missing_packages libstb-dev)
endif()

# The end-to-end tests read the program's screens through libvterm, in a
# pseudo-terminal: POSIX only.
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
    if(NOT VTERM_FOUND)
      list(APPEND orvantix_missing_packages libvterm-dev)
    endif()
  else()
    list(APPEND orvantix_missing_packages pkg-config libvterm-dev)
  endif()
endif()

# The Windows build runs its tests under wine, each build in a prefix of its own.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_program(ORVANTIX_WINE wine)
  find_program(ORVANTIX_WINESERVER wineserver PATHS /usr/lib/wine)
  if(NOT ORVANTIX_WINE OR NOT ORVANTIX_WINESERVER)
    list(APPEND orvantix_missing_packages wine wine64)
  endif()
endif()

# The layer check and the character-width table check are Python scripts; the
# latter reads the Unicode data files and skips without them.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT Python3_Interpreter_FOUND)
  list(APPEND orvantix_missing_packages python3)
endif()

# The manual page is checked with mandoc's linter and rendered the way man shows it.
find_program(ORVANTIX_MANDOC mandoc)
if(NOT ORVANTIX_MANDOC)
  list(APPEND orvantix_missing_packages mandoc)
endif()
find_program(ORVANTIX_MAN man)
if(NOT ORVANTIX_MAN)
  list(APPEND orvantix_missing_packages man-db)
endif()

# The console session runs the real program in a tmux pane.
find_program(ORVANTIX_TMUX tmux)
if(NOT ORVANTIX_TMUX)
  list(APPEND orvantix_missing_packages tmux)
endif()

if(orvantix_missing_packages)
  list(JOIN orvantix_missing_packages " " orvantix_missing_text)
  message(FATAL_ERROR
    "The tests need the Debian packages: ${orvantix_missing_text}\n"
    "Install them with\n"
    "  sudo apt-get install ${orvantix_missing_text}\n"
    "or run tools/test, which installs whatever the tests lack and then runs them. "
    "To build the program alone, configure with -DORVANTIX_BUILD_TESTS=OFF "
    "(cmake --preset run).")
endif()
