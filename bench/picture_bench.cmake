palven_add_bench(picture_bench ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp LIBS cell)
target_compile_definitions(picture_bench PRIVATE PALVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
