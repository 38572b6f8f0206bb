# Rendering: a 30,000-triangle textured, lit scene at 800 x 600 through the
# engine versus the same GL calls from a bare loop. Needs a display (Xvfb).
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp)
target_link_libraries(bench_render PRIVATE nj_3dloom_render nj_gl nj_kivutils nj_testsupport benchmark::benchmark)
add_dependencies(bench_render Base WM TL)
