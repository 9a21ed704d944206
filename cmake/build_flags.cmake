# CMake takes CXXFLAGS and LDFLAGS from the environment when a build directory is
# first configured (they become CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS), but
# it has no notion of CPPFLAGS, where packagers put -D_FORTIFY_SOURCE=2 and the
# like. Those are kept the same way: read on the first configure, then held in
# the cache, so a later configure without them does not change the build.
set(ORVANTIX_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
    "Preprocessor flags for every source (taken from CPPFLAGS on the first configure)")
if(ORVANTIX_CPPFLAGS)
  separate_arguments(orvantix_cppflags UNIX_COMMAND "${ORVANTIX_CPPFLAGS}")
  add_compile_options(${orvantix_cppflags})
endif()
