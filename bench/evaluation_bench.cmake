palven_add_bench(evaluation_bench ${CMAKE_CURRENT_LIST_DIR}/evaluation_bench.cpp LIBS worksheet cell Qt6::Widgets)
