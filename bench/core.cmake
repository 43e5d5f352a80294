add_executable(bench_core ${CMAKE_CURRENT_LIST_DIR}/bench_core.cpp ${CMAKE_CURRENT_LIST_DIR}/alloc_counter.cpp)
target_include_directories(bench_core PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_core PRIVATE ironrace::core benchmark::benchmark)
ironrace_warnings(bench_core)
