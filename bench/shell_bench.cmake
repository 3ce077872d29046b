add_executable(shell_bench_floor ${CMAKE_CURRENT_LIST_DIR}/shell_bench_floor.cpp)
target_link_libraries(shell_bench_floor PRIVATE Qt6::Widgets)
palven_add_bench(shell_bench ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp LIBS shell worksheet Qt6::Test)
add_dependencies(shell_bench palven shell_bench_floor library)
