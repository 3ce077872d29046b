palven_add_bench(settings_bench ${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp LIBS platform)
target_include_directories(settings_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
