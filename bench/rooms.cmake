pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
add_executable(bench_rooms ${CMAKE_CURRENT_LIST_DIR}/bench_rooms.cpp)
target_link_libraries(bench_rooms PRIVATE ironrace::rooms_server PkgConfig::ENET benchmark::benchmark)
ironrace_warnings(bench_rooms)
