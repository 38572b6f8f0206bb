# Presenting a frame at several window sizes and render scales through the
# WM module (bench_screen). Needs a display (Xvfb) large enough for 1920 x 1080.
add_executable(bench_screen ${CMAKE_CURRENT_LIST_DIR}/bench_screen.cpp)
target_compile_definitions(bench_screen PRIVATE NIGHTJAR_MODULE_DIR="${NIGHTJAR_MODULE_DIR}")
target_link_libraries(bench_screen PRIVATE benchmark::benchmark ${CMAKE_DL_LIBS})
add_dependencies(bench_screen Base WM)
