# Fails when a source of the program, its tests, benchmarks or fuzz programs differs from the
# style in the root's .clang-format, and lists those that do.
#
#   cmake -DCLANG_FORMAT=<program> -DROOT=<source folder> -P CheckFormat.cmake
#       checks every .cpp and .h below the code folders (test data is left alone);
#   cmake -DCLANG_FORMAT=<program> -DROOT=<tree> -DEXPECT=<file> -P CheckFormat.cmake
#       passes when the files found to differ are exactly the lines of the file (in any
#       order): a check of the check.
#
# To mend what it finds: clang-format -i <file>...

cmake_minimum_required(VERSION 3.20)

set(folders lib comms toolkit panels app tests bench fuzz)

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckFormat: ROOT must name the source folder (got '${ROOT}')")
endif()
if(NOT DEFINED CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "CheckFormat: CLANG_FORMAT must name the formatter (got '${CLANG_FORMAT}')")
endif()
get_filename_component(root "${ROOT}" ABSOLUTE)

set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${root}" "${root}/${folder}/*.cpp" "${root}/${folder}/*.h")
  list(FILTER found EXCLUDE REGEX "^tests/data/")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

# One run of the formatter over them all; it names each file that differs in its warnings.
set(findings "")
if(sources)
  execute_process(COMMAND "${CLANG_FORMAT}" --dry-run ${sources} WORKING_DIRECTORY "${root}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE report)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "CheckFormat: ${CLANG_FORMAT} failed (${result}):\n${report}")
  endif()
  # Up to "warning:" only: the rest holds a '[', which would bind list items together.
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: warning:" warnings "${report}")
  foreach(warning IN LISTS warnings)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: warning:$" "" source "${warning}")
    list(APPEND findings "${source}")
  endforeach()
  list(REMOVE_DUPLICATES findings)
  list(SORT findings)
endif()

if(DEFINED EXPECT)
  file(STRINGS "${EXPECT}" expected)
  list(SORT expected)
  if(NOT findings STREQUAL expected)
    string(REPLACE ";" "\n  " found_lines "${findings}")
    message(FATAL_ERROR "CheckFormat: the findings for ${root} differ from ${EXPECT}\n"
                        "found:\n  ${found_lines}")
  endif()
  return()
endif()

list(LENGTH sources checked)
if(findings)
  string(REPLACE ";" "\n  " found_lines "${findings}")
  message(FATAL_ERROR "CheckFormat: these files differ from .clang-format "
                      "(clang-format -i mends them):\n  ${found_lines}")
endif()
message(STATUS "CheckFormat: ${checked} files as .clang-format has them")
