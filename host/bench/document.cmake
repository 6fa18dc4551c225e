# The yardstick program of the document transport benchmarks (scripts/bench).
add_executable(kelvoran_bench_document_floor ${CMAKE_CURRENT_LIST_DIR}/document_floor.cpp)
