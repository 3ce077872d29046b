palven_add_bench(print_bench ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp LIBS shell worksheet)
add_dependencies(print_bench library)
