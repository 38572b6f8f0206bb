# Soundtrack decoding through the Vorbis module (bench_vorbis).
add_executable(bench_vorbis ${CMAKE_CURRENT_LIST_DIR}/bench_vorbis.cpp)
target_link_libraries(bench_vorbis PRIVATE nj_sound nj_testsupport nj_ogg_writer benchmark::benchmark)
add_dependencies(bench_vorbis Base Vorbis)
