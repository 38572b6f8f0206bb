# Per-frame sync dispatch (bench_sync).
add_executable(bench_sync ${CMAKE_CURRENT_LIST_DIR}/bench_sync.cpp)
target_link_libraries(bench_sync PRIVATE nj_musicsync nj_testsupport benchmark::benchmark)
add_dependencies(bench_sync Base)
