#pragma once
// The program's own command-line options, answered before the toolkit starts, so that they
// need no display and open no window:
//
//   -h, --help      a summary of the command line on standard output
//   -V, --version   the program's name and version (the one in the window's title)
//
// Every other argument is left to the window as before: the first is the connection.

#include <cstdio>

// The version the build gives the program, as in "2.18.7.1".
const char* ProgramVersion();

// When an argument after argv[0] is one of the options above (the first of them counts),
// prints its answer to pOut and answers the status the program ends with: 0, or 1 when the
// answer could not be written (a message then goes to standard error).  Answers -1 when there
// is no such argument and the program goes on to open its window.
int AnswerCommandLine(int argc, char** argv, FILE* pOut);

// A failure that ends the start-up, written to the diagnostics and to standard error: whoever
// started the program from a terminal, or over ssh, may not know of the log.  On standard
// error the text's first line follows "quillmar-monitor: " and its other lines are indented
// under it, blank ones left out; when the diagnostics go to standard error already, it is
// written there once.
void TellStartupFailure(const char* pszText);
