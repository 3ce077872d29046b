palven_add_bench(drawing_bench ${CMAKE_CURRENT_LIST_DIR}/drawing_bench.cpp LIBS drawing Qt6::Gui Qt6::Widgets)
