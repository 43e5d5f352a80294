add_executable(bench_battle ${CMAKE_CURRENT_LIST_DIR}/bench_battle.cpp ${CMAKE_CURRENT_LIST_DIR}/alloc_counter.cpp)
target_include_directories(bench_battle PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_battle PRIVATE ironrace::scenes benchmark::benchmark)
ironrace_warnings(bench_battle)
