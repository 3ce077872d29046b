palven_add_bench(cell_widget_bench ${CMAKE_CURRENT_LIST_DIR}/cell_widget_bench.cpp LIBS cell Qt6::Widgets)
