palven_add_bench(project_bench ${CMAKE_CURRENT_LIST_DIR}/project_bench.cpp LIBS core cell)
