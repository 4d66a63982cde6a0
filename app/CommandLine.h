#pragma once
// The program's own command-line options, answered before the toolkit starts, so that they
// need no display and open no window:
//
//   --help      a summary of the command line on standard output
//   --version   the program's name and version (the one in the window's title)
//
// Every other argument is left to the window as before: the first is the connection.

#include <cstdio>

// The version the build gives the program, as in "2.18.7.1".
const char* ProgramVersion();

// When an argument after argv[0] is "--help" or "--version" (the first of them counts),
// prints its answer to pOut and answers the status the program ends with: 0, or 1 when the
// answer could not be written (a message then goes to standard error).  Answers -1 when there
// is no such argument and the program goes on to open its window.
int AnswerCommandLine(int argc, char** argv, FILE* pOut);
