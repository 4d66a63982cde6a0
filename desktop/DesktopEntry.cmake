# The desktop entry names the launcher by its installed path, so that the desktop finds the
# program even while the prefix's bin folder is not on PATH yet (after a first install into
# ~/.local it is only from the next login on).
#
#   qm_desktop_exec(<launcher path> <Exec variable> <TryExec variable>)
#       the two keys' values for a launcher at that path, written as a desktop entry file
#       needs them
#   qm_write_desktop_entry(<template> <destination file> <prefix>)
#       the template with @QM_EXEC@ and @QM_TRYEXEC@ filled in for <prefix>/bin/quillmar-monitor
#
# Run at install time (with the prefix the install is given) and by the tests.

# Exec is a command line: a path holding a space or another character the command line
# reserves goes in double quotes, inside which ", `, $ and \ take a backslash.  Both keys are
# strings, whose own escapes come on top: a backslash is doubled, and a line break or tab is
# written as \n or \t.  Two kinds of path cannot be written so that a desktop finds them: one
# that is not UTF-8 (a desktop entry is UTF-8 text), and one with a % (written %%, as the rules
# ask, but the desktop library most desktops use looks for the program before it reads %% as
# %, and then hides the entry).  The keys then name the launcher alone, found on PATH.
function(qm_desktop_string text out_var)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(qm_desktop_exec launcher exec_var tryexec_var)
  execute_process(COMMAND sh -c "printf '%s' \"$1\" | iconv -f UTF-8 -t UTF-8" sh "${launcher}"
                  RESULT_VARIABLE not_utf8 OUTPUT_QUIET ERROR_QUIET)
  if(not_utf8 OR launcher MATCHES "%")
    set(${exec_var} quillmar-monitor PARENT_SCOPE)
    set(${tryexec_var} quillmar-monitor PARENT_SCOPE)
    return()
  endif()

  set(exec "${launcher}")
  if(exec MATCHES "[ \t\n\r\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\"" exec "${exec}")
    string(REPLACE "`" "\\`" exec "${exec}")
    string(REPLACE "$" "\\$" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()

  qm_desktop_string("${exec}" exec)
  qm_desktop_string("${launcher}" tryexec)
  set(${exec_var} "${exec}" PARENT_SCOPE)
  set(${tryexec_var} "${tryexec}" PARENT_SCOPE)
endfunction()

function(qm_write_desktop_entry template destination prefix)
  qm_desktop_exec("${prefix}/bin/quillmar-monitor" QM_EXEC QM_TRYEXEC)
  configure_file("${template}" "${destination}" @ONLY)
endfunction()
