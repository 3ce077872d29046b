palven_add_bench(folders_bench ${CMAKE_CURRENT_LIST_DIR}/folders_bench.cpp LIBS core cell)
