palven_add_bench(settings_bench ${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp LIBS platform)
