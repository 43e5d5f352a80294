add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/bench_audio.cpp)
target_link_libraries(bench_audio PRIVATE ironrace::audio benchmark::benchmark)
ironrace_warnings(bench_audio)
