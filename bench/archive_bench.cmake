palven_add_bench(archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp LIBS archive platform)
target_include_directories(archive_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
