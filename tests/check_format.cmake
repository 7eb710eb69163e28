# Every C and C++ source of the project is as clang-format leaves it (the style is .clang-format's).
#   cmake -DSOURCE_DIR=<dir> -DCLANG_FORMAT=<program> -P check_format.cmake
cmake_minimum_required(VERSION 3.25)

set(folders interfaces engine core window editor resources formats hosting files host validator tools standalone tests bench examples web)
set(files "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.c")
  list(APPEND files ${found})
endforeach()
# The browser build's npm packages are not ours.
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
  RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "not formatted as clang-format would (run clang-format -i on these):\n${complaints}")
endif()
