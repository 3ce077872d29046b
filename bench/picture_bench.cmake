palven_add_bench(picture_bench ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp
                 ${PROJECT_SOURCE_DIR}/tests/cell/PictureTestSupport.cpp LIBS cell)
target_include_directories(picture_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/cell)
target_compile_definitions(picture_bench PRIVATE PALVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
