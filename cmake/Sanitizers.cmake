# PALVEN_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; every report stops the program. With clang the
# code also carries libFuzzer's coverage hooks, so the fuzz targets in fuzz/
# link the very same libraries the tests use (one build for both).
option(PALVEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PALVEN_BENCH "Build the benchmarks" ON)
set(PALVEN_FUZZ OFF)
if(PALVEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(PALVEN_FUZZ ON)
  endif()
endif()
