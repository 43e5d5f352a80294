add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp)
target_include_directories(bench_render PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_render PRIVATE ironrace::scenes ironrace::render_canvas benchmark::benchmark GTest::gtest)
ironrace_warnings(bench_render)
