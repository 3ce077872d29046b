palven_add_bench(ppm_bench ${CMAKE_CURRENT_LIST_DIR}/ppm_bench.cpp LIBS archive)
target_include_directories(ppm_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
