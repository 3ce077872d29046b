palven_add_bench(table_bench ${CMAKE_CURRENT_LIST_DIR}/table_bench.cpp LIBS platform SQLite::SQLite3)
