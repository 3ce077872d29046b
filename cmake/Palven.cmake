# palven_precompile(<target> <Core|Widgets|Tests>)
# Gives the target one of the precompiled headers of cmake/pch.
function(palven_precompile target kind)
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
endfunction()

# palven_unity(<target>)
# Compiles the target's sources in batches of PALVEN_UNITY_BATCH files, each
# batch one translation unit: every unit loads the precompiled header and
# Qt's headers anew, which costs more than most of our files themselves. Files
# of one target therefore share one namespace per batch: a helper in an
# anonymous namespace or a static function needs a name of its own within
# its target (the unity build fails with a redefinition otherwise).
function(palven_unity target)
  if(PALVEN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PALVEN_UNITY_BATCH})
    # GCC takes the batched sources for headers and warns of every test
    # fixture in an anonymous namespace, which is right in a source file.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# palven_add_library(<name> [PUBLIC <libs...>] [PRIVATE <libs...>] [PCH <Core|Widgets>])
# Builds every .cpp/.h under the calling folder (not its subfolders) into a static library.
# PUBLIC names what the library's headers include (its users see those too), PRIVATE what only
# its sources use. A library's include directories are its own folder and those of the libraries
# it names, never the repository root: a header of a library it does not stand on is not found.
# Sources name our headers by file name alone (see CheckIncludes.cmake); the build checks this.
function(palven_add_library name)
  cmake_parse_arguments(ARG "" "PCH" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(NOT ARG_PCH)
    set(ARG_PCH Core)
  endif()
  palven_precompile(${name} ${ARG_PCH})
  palven_unity(${name})

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}-includes.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${srcs} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()

# palven_add_tests(<folder> [LIBS <libs...>])
# One test executable per folder of tests/, every .cpp in it; each GoogleTest case becomes a CTest test.
function(palven_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(name ${folder}_tests)
  string(REPLACE "/" "_" name ${name})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${name} PRIVATE PALVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             PALVEN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_precompile_headers(${name} REUSE_FROM testsupport)
  palven_unity(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${folder})
endfunction()

# palven_add_bench(<name> <sources...> LIBS <libs...>)
function(palven_add_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  palven_unity(${name})
endfunction()
