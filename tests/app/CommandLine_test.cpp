/*
 * Checks what the program answers on its command line and how it tells of a failed start. Most
 * cases go through AnswerFor, which gives AnswerCommandLine a stream in memory and returns its
 * status and text; a stream that refuses writes covers the failing answer. The start-up test
 * changes the process's environment, so it sets QM_DEBUG and restarts the diagnostics again for
 * the tests that follow.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/DebugLog.h"
#include "tests/ScratchHome.h"

namespace {

// In the cases below, nStatus is 0 when the arguments were answered and -1 when nothing was
// written and the window is to open.
struct Answer {
  int nStatus;
  std::string sOut;
};

Answer AnswerFor(std::vector<const char*> Args) {
  Args.insert(Args.begin(), "quillmar-monitor");
  std::vector<char*> Argv;
  for (const char* psz : Args)
    Argv.push_back(const_cast<char*>(psz));
  // As in a real argv, a null pointer ends the array and is left out of the count: "--help" alone
  // gives a count of 2 and three entries.
  Argv.push_back(nullptr);
  char* pBuffer = nullptr;
  size_t nSize = 0;
  FILE* pOut = open_memstream(&pBuffer, &nSize);
  const int nStatus = AnswerCommandLine(static_cast<int>(Args.size()), Argv.data(), pOut);
  // A memory stream sets pBuffer and nSize only when it is flushed or closed, so the close comes
  // before they are read. The buffer then belongs to the caller, who frees it.
  fclose(pOut);
  Answer A{nStatus, std::string(pBuffer, nSize)};
  free(pBuffer);
  return A;
}

TEST(CommandLine, HelpAndVersionAnswerEverythingElseOpensTheWindow) {
  // Stands outside the table because the cases keep only its c_str() pointer.
  const std::string sVersion = std::string("Quillmar Monitor ") + ProgramVersion() + "\n";
  struct Case {
    std::vector<const char*> Args;
    int nStatus;
    const char* pszStart; // what the output begins with; null: nothing written
  } const aCases[] = {
      {{"--help"}, 0, "Usage: quillmar-monitor [CONNECTION]\n"},
      {{"--version"}, 0, sVersion.c_str()},
      {{"--version", "--help"}, 0, sVersion.c_str()}, // the first of them counts
      {{"--name", "qm", "tcp://10.0.0.1:10001", "--help"}, 0, "Usage:"},
      {{}, -1, nullptr},
      {{"quillmardemo-house.txt"}, -1, nullptr},
      {{"serial:///dev/ttyUSB0:baud9600"}, -1, nullptr},
      {{"-h"}, 0, "Usage: quillmar-monitor [CONNECTION]\n"},
      {{"-V"}, 0, sVersion.c_str()},
      {{"--helpful.txt"}, -1, nullptr}, // a file name, as before
      {{"-v"}, -1, nullptr},
      {{"-hV"}, -1, nullptr},
      {{""}, -1, nullptr},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.Args.empty() ? "(none)" : c.Args.front());
    const Answer A = AnswerFor(c.Args);
    EXPECT_EQ(A.nStatus, c.nStatus);
    if (c.pszStart == nullptr)
      EXPECT_EQ(A.sOut, "");
    else
      EXPECT_EQ(A.sOut.substr(0, strlen(c.pszStart)), c.pszStart);
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  // Writes to this device fail as on a full disk. So short a text waits in the stream's buffer, so
  // the call must flush it to learn of the failure before it returns 1.
  FILE* pFull = fopen("/dev/full", "w");
  ASSERT_NE(pFull, nullptr);
  char szProgram[] = "quillmar-monitor";
  char szHelp[] = "--help";
  char* Argv[] = {szProgram, szHelp, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(AnswerCommandLine(2, Argv, pFull), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write to standard output"),
            std::string::npos);
  fclose(pFull);
}

// A start-up that fails says so on standard error, its first line after the program's name and
// the others indented under it, and in the log.
TEST(CommandLine, AStartUpFailureGoesToStandardErrorAndTheLog) {
  TestHome Home;
  unsetenv("QM_DEBUG");
  // Without this variable the log falls back to .local/state under the home directory, where it is
  // read below.
  unsetenv("XDG_STATE_HOME");
  RestartDiagnostics();
  testing::internal::CaptureStderr();
  TellStartupFailure("Failed to load one or more images\n\nQuillmar Monitor will now exit");
  const std::string sShown = testing::internal::GetCapturedStderr();
  setenv("QM_DEBUG", "1", 1);
  RestartDiagnostics();
  // The empty line of the message is dropped: three lines go in and two come out.
  EXPECT_EQ(sShown, "quillmar-monitor: Failed to load one or more images\n"
                    "  Quillmar Monitor will now exit\n");
  std::ifstream Log(Home.Path() + "/.local/state/quillmar-monitor/quillmar-monitor.log");
  const std::string sLog((std::istreambuf_iterator<char>(Log)), std::istreambuf_iterator<char>());
  // The log stamps each of its lines.
  for (const char* pszLine :
       {" Failed to load one or more images\n", " Quillmar Monitor will now exit\n"})
    EXPECT_NE(sLog.find(pszLine), std::string::npos) << sLog;
}

} // namespace
