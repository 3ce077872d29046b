palven_add_bench(archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp LIBS archive platform)
