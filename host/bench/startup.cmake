# The yardsticks of the start-up and second-launch benchmarks (scripts/bench), and the time the
# host takes to answer an asset request and to build its application context.
if(KELVORAN_BUILD_SHELL)
  pkg_check_modules(BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
  add_executable(kelvoran_bench_bare_shell ${CMAKE_CURRENT_LIST_DIR}/bare_shell.c)
  target_link_libraries(kelvoran_bench_bare_shell PRIVATE PkgConfig::BENCH_WEBKIT)
  add_executable(kelvoran_bench_bare_forwarder ${CMAKE_CURRENT_LIST_DIR}/bare_forwarder.c)
  target_link_libraries(kelvoran_bench_bare_forwarder PRIVATE PkgConfig::BENCH_WEBKIT)
  # The same forwarder as a plain GApplication with GIO alone, as the program's launcher is.
  pkg_check_modules(BENCH_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  add_executable(kelvoran_bench_bare_forwarder_gio ${CMAKE_CURRENT_LIST_DIR}/bare_forwarder.c)
  target_compile_definitions(kelvoran_bench_bare_forwarder_gio PRIVATE BARE_FORWARDER_GIO_ONLY)
  target_link_libraries(kelvoran_bench_bare_forwarder_gio PRIVATE PkgConfig::BENCH_GIO)
  # The same forwarder with WebKit's libraries loaded: how much of a second launch they take.
  add_executable(kelvoran_bench_bare_forwarder_webkit ${CMAKE_CURRENT_LIST_DIR}/bare_forwarder.c)
  target_compile_definitions(kelvoran_bench_bare_forwarder_webkit PRIVATE BARE_FORWARDER_WITH_WEBKIT)
  target_link_libraries(kelvoran_bench_bare_forwarder_webkit PRIVATE PkgConfig::BENCH_WEBKIT)
endif()

add_executable(kelvoran_bench_assets ${CMAKE_CURRENT_LIST_DIR}/asset_bench.cpp)
target_link_libraries(kelvoran_bench_assets PRIVATE kelvoran_config PkgConfig::BROTLI benchmark::benchmark)
