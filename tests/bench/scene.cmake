# Scene file loading and saving (bench_scene).
add_executable(bench_scene ${CMAKE_CURRENT_LIST_DIR}/bench_scene.cpp)
target_link_libraries(bench_scene PRIVATE nj_3dloom_data nj_testsupport benchmark::benchmark)
add_dependencies(bench_scene Base)
