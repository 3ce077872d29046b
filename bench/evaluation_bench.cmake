if(TARGET worksheet)
  palven_add_bench(evaluation_bench ${CMAKE_CURRENT_LIST_DIR}/evaluation_bench.cpp LIBS worksheet Qt6::Widgets)
endif()
