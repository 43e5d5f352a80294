add_executable(bench_canvas ${CMAKE_CURRENT_LIST_DIR}/bench_canvas.cpp ${CMAKE_CURRENT_LIST_DIR}/alloc_counter.cpp)
target_include_directories(bench_canvas PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_canvas PRIVATE ironrace::render_canvas benchmark::benchmark)
ironrace_warnings(bench_canvas)
