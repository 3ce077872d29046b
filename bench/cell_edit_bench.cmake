palven_add_bench(cell_edit_bench ${CMAKE_CURRENT_LIST_DIR}/cell_edit_bench.cpp LIBS worksheet cell Qt6::Widgets Qt6::Test)
