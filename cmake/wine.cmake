# Tests of the Windows build run under wine, each build with a wine prefix of
# its own. The server start and stop are tests of their own, which every test
# of this build requires (ORVANTIX_TEST_PROPERTIES), so ctest runs them first
# and last.
set(ORVANTIX_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
set(ORVANTIX_WINESERVER_LINGER 60)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)

function(orvantix_add_wine_server_tests)
  add_test(NAME WineServer.Start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start-server)
  add_test(NAME WineServer.Stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop-server)
  set_tests_properties(WineServer.Start PROPERTIES FIXTURES_SETUP wine_server TIMEOUT 120)
  set_tests_properties(WineServer.Stop PROPERTIES FIXTURES_CLEANUP wine_server)
endfunction()
set(ORVANTIX_TEST_PROPERTIES FIXTURES_REQUIRED wine_server)
