# The desktop entry that the install writes names the launcher by its installed path, written
# so that the desktop reads that path back whatever characters it holds, and falls back to the
# bare name for a path that a desktop entry cannot hold (one that is not UTF-8).
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch> -P CheckDesktopEntry.cmake
include(${SOURCE_DIR}/desktop/DesktopEntry.cmake)
set(failures 0)
function(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR count "${failures} + 1")
  set(failures ${count} PARENT_SCOPE)
endfunction()

# The keys' text for a few launchers, as the file holds it.
string(ASCII 255 ff)
set(launchers "/usr/bin/quillmar-monitor" "/opt/Jörg's apps/bin/quillmar-monitor"
    "/srv/a\\b $x `y` \"z\"/qm" "/home/anna/bad${ff}/bin/quillmar-monitor" "/srv/100%/qm")
set(execs "/usr/bin/quillmar-monitor" "\"/opt/Jörg's apps/bin/quillmar-monitor\""
    "\"/srv/a\\\\\\\\b \\\\$x \\\\`y\\\\` \\\\\"z\\\\\"/qm\"" "quillmar-monitor" "quillmar-monitor")
set(tryexecs "/usr/bin/quillmar-monitor" "/opt/Jörg's apps/bin/quillmar-monitor"
    "/srv/a\\\\b $x `y` \"z\"/qm" "quillmar-monitor" "quillmar-monitor")
foreach(i RANGE 4)
  list(GET launchers ${i} launcher)
  list(GET execs ${i} want_exec)
  list(GET tryexecs ${i} want_tryexec)
  qm_desktop_exec("${launcher}" exec tryexec)
  if(NOT exec STREQUAL want_exec OR NOT tryexec STREQUAL want_tryexec)
    fail("${launcher}: Exec=${exec} TryExec=${tryexec}, not Exec=${want_exec} TryExec=${want_tryexec}")
  endif()
endforeach()

# Whole entries for odd prefixes: each validates, and the desktop's own launcher starts the
# program at its path (a stand-in that writes down the path it was started by).
find_program(VALIDATE desktop-file-validate)
find_program(GIO gio)
file(REMOVE_RECURSE "${WORK_DIR}")
set(n 0)
foreach(name "plain" "Jörg's prefix" "odd $HOME `x` \"q\" a\\b (c) & d <e> ~f #g" "semi;colon")
  set(prefix "${WORK_DIR}/${name}")
  math(EXPR n "${n} + 1")
  set(entry "${WORK_DIR}/entry-${n}.desktop")
  qm_write_desktop_entry(${SOURCE_DIR}/desktop/example.quillmar.Monitor.desktop.in "${entry}"
                         "${prefix}")
  if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${entry}" RESULT_VARIABLE status OUTPUT_VARIABLE said
                    ERROR_VARIABLE said)
    if(status OR said)
      fail("${name}: the entry does not validate: ${said}")
    endif()
  endif()
  if(NOT GIO)
    continue()
  endif()
  # The shell makes it: CMake's own file commands take a backslash for a folder separator.
  execute_process(COMMAND sh -c [[mkdir -p "$1/bin" && printf '#!/bin/sh\nprintf %%s "$0" >"$QM_STARTED"\n' >"$1/bin/quillmar-monitor" && chmod +x "$1/bin/quillmar-monitor"]]
                          sh "${prefix}" COMMAND_ERROR_IS_FATAL ANY)
  set(started "${WORK_DIR}/started")
  file(REMOVE "${started}")
  execute_process(COMMAND env "QM_STARTED=${started}" ${GIO} launch "${entry}"
                  RESULT_VARIABLE status ERROR_VARIABLE said TIMEOUT 20)
  foreach(try RANGE 50)
    if(EXISTS "${started}")
      break()
    endif()
    execute_process(COMMAND sleep 0.1)
  endforeach()
  if(NOT EXISTS "${started}")
    fail("${name}: the desktop did not start the launcher (${status}: ${said})")
    continue()
  endif()
  file(READ "${started}" path)
  if(NOT path STREQUAL "${prefix}/bin/quillmar-monitor")
    fail("${name}: the desktop started ${path}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} desktop entry check(s) failed")
endif()
message(STATUS "desktop entries name the installed launcher")
