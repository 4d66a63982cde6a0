#include "app/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Answer {
  int nStatus;
  std::string sOut;
};

Answer AnswerFor(std::vector<const char*> Args) {
  Args.insert(Args.begin(), "quillmar-monitor");
  std::vector<char*> Argv;
  for (const char* psz : Args)
    Argv.push_back(const_cast<char*>(psz));
  Argv.push_back(nullptr);
  char* pBuffer = nullptr;
  size_t nSize = 0;
  FILE* pOut = open_memstream(&pBuffer, &nSize);
  const int nStatus = AnswerCommandLine(static_cast<int>(Args.size()), Argv.data(), pOut);
  fclose(pOut);
  Answer A{nStatus, std::string(pBuffer, nSize)};
  free(pBuffer);
  return A;
}

TEST(CommandLine, HelpAndVersionAnswerEverythingElseOpensTheWindow) {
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
      {{"--helpful.txt"}, -1, nullptr}, // a file name, as before
      {{"-h"}, -1, nullptr},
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

} // namespace
