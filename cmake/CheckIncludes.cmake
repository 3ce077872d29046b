# cmake -DDIR=<folder> -P CheckIncludes.cmake
# Fails when a source of the library in <folder> names one of our headers with
# a path ("cell/TCell.h", "../core/TTable.h"). A bare file name is looked up
# only in the include directories the library was given, so it cannot reach a
# layer above its own; a path could (from platform/ even into platform/cell/).
file(GLOB files ${DIR}/*.cpp ${DIR}/*.h)
set(bad "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND bad "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Include our headers by file name alone; the build's include directories "
                      "say which libraries a library may use:${bad}")
endif()
