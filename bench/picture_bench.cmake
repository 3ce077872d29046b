palven_add_bench(picture_bench ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp LIBS cell)
