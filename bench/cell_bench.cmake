palven_add_bench(cell_bench ${CMAKE_CURRENT_LIST_DIR}/cell_bench.cpp LIBS cell Qt6::Widgets ZLIB::ZLIB)
