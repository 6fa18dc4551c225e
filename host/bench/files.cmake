# Benchmarks of the file rules and the recent store.
add_executable(kelvoran_bench_files
  ${CMAKE_CURRENT_LIST_DIR}/files_write_atomic_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recent_store_bench.cpp
)
target_link_libraries(kelvoran_bench_files PRIVATE kelvoran_recent kelvoran_files benchmark::benchmark benchmark::benchmark_main)
