palven_add_bench(ppm_bench ${CMAKE_CURRENT_LIST_DIR}/ppm_bench.cpp LIBS archive)
