# Frame rate of each timeline part with the generated data tree: the
# program's own part procedures drawn frame after frame at 800 x 600
# (bench_content; needs an X display and the built data tree).
if(TARGET nightjar AND TARGET nightjar-content)
  file(GLOB bench_content_demo ${PROJECT_SOURCE_DIR}/src/main/includes/*.cpp)
  add_executable(bench_content ${CMAKE_CURRENT_LIST_DIR}/bench_content.cpp ${bench_content_demo})
  target_link_libraries(bench_content PRIVATE nj_3dloom_render nj_ife nj_mocap nj_musicsync nj_sound
    nj_gl nj_kivutils benchmark::benchmark)
  add_dependencies(bench_content content_data Base WM TL Vorbis)
endif()
