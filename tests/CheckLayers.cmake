# Reads the include lines of the program's sources and fails when one reaches up.
#
# The folders stand one on another in this order, each on every folder before it:
#
#     lib  <-  comms  <-  toolkit  <-  panels  <-  app
#
# A source may include its own folder and the folders below it, nothing above, and nothing
# of the test, benchmark or fuzz programs, which stand above them all.  lib/ and comms/
# include no wx header either, so that they build and test without a display.  The test,
# benchmark and fuzz programs themselves are not read: they may include anything.
#
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
#       lists every include that reaches up and fails when there is one;
#   cmake -DROOT=<tree> -DEXPECT=<file> -P CheckLayers.cmake
#       passes when the findings for the tree are exactly the lines of the file (in any
#       order): a check of the check.

cmake_minimum_required(VERSION 3.20)

set(layers lib comms toolkit panels app)
set(above_all tests bench fuzz)
set(no_wx lib comms)

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckLayers: ROOT must name the source folder (got '${ROOT}')")
endif()
get_filename_component(root "${ROOT}" ABSOLUTE)

# The folder an include names, seen from the root: the first part of the included path.
# A path that starts with ./ or ../ is first resolved against the including file's folder;
# a bare file name stays in the includer's own folder and yields nothing.
function(included_folder file included out)
  set(path "${included}")
  if(path MATCHES "^\\.\\.?/")
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(path "${dir}/${path}" ABSOLUTE)
    file(RELATIVE_PATH path "${root}" "${path}")
  endif()
  set(folder "")
  if(path MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

set(findings "")
list(LENGTH layers nLayers)
math(EXPR nLast "${nLayers} - 1")
foreach(rank RANGE 0 ${nLast})
  list(GET layers ${rank} own)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${root}/${own}/*.h" "${root}/${own}/*.hpp" "${root}/${own}/*.c"
       "${root}/${own}/*.cc" "${root}/${own}/*.cpp" "${root}/${own}/*.inl")
  list(SORT sources)
  foreach(file ${sources})
    file(RELATIVE_PATH shown "${root}" "${file}")
    # Only lines that are include directives; an include in a line comment is not one.
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included
                           "${line}")
      included_folder("${file}" "${included}" folder)
      if(folder STREQUAL "")
        continue()
      endif()
      list(FIND layers "${folder}" other)
      if(other GREATER rank)
        list(APPEND findings "${shown} includes ${included}: ${folder} stands above ${own}")
      elseif(folder IN_LIST above_all)
        list(APPEND findings "${shown} includes ${included}: ${folder} stands above every layer")
      elseif(folder STREQUAL "wx" AND own IN_LIST no_wx)
        list(APPEND findings "${shown} includes ${included}: ${own} includes no wx header")
      endif()
    endforeach()
  endforeach()
endforeach()

if(DEFINED EXPECT)
  file(STRINGS "${EXPECT}" expected)
  set(want ${expected})
  set(got ${findings})
  list(SORT want)
  list(SORT got)
  if(NOT want STREQUAL got)
    list(JOIN want "\n  " want_text)
    list(JOIN got "\n  " got_text)
    message(FATAL_ERROR "CheckLayers: the findings for ${root} differ from ${EXPECT}\n"
                        "want:\n  ${want_text}\ngot:\n  ${got_text}")
  endif()
  list(LENGTH got nGot)
  message(STATUS "CheckLayers: the ${nGot} expected findings, and no others")
  return()
endif()

if(findings)
  list(JOIN findings "\n  " text)
  message(FATAL_ERROR "Includes that reach up a layer (lib, comms, toolkit, panels, app):\n"
                      "  ${text}")
endif()
message(STATUS "CheckLayers: every include of ${root} runs one way")
