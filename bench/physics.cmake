add_executable(bench_physics ${CMAKE_CURRENT_LIST_DIR}/bench_physics.cpp ${CMAKE_CURRENT_LIST_DIR}/alloc_counter.cpp)
target_include_directories(bench_physics PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_physics PRIVATE ironrace::physics PkgConfig::BULLET benchmark::benchmark)
ironrace_warnings(bench_physics)
