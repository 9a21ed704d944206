# GoogleTest for the tests: the installed package on the build's own system,
# built from Debian's sources (googletest package) when cross building, since
# no package carries it for the target.
if(TARGET GTest::gtest)
  # Found already; the module still has to be included in this directory.
elseif(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS ${ORVANTIX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${ORVANTIX_GOOGLETEST_SOURCE_DIR}: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ORVANTIX_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest brings its own warning flags; ours are for our own code.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
