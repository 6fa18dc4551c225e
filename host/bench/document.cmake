# The yardstick program of the document transport benchmarks (scripts/bench).
add_executable(kelvoran_bench_document_floor ${CMAKE_CURRENT_LIST_DIR}/document_floor.cpp)
# The program's own way of backing a fresh buffer.
target_link_libraries(kelvoran_bench_document_floor PRIVATE kelvoran_files)
