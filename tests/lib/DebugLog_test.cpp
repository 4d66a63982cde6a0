#include "lib/DebugLog.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "lib/misc.h"
#include "tests/ScratchHome.h"

namespace {

// Diagnostics as a user's program writes them: QM_DEBUG and XDG_STATE_HOME unset, HOME a
// scratch folder.  Afterwards the test program's own choice (standard error) comes back.
class DebugLogTest : public testing::Test {
protected:
  void SetUp() override {
    unsetenv("QM_DEBUG");
    unsetenv("XDG_STATE_HOME");
    RestartDiagnostics();
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    setenv("QM_DEBUG", "1", 1);
    RestartDiagnostics();
  }

  std::string Log() const {
    return Home.Path() + "/.local/state/quillmar-monitor/quillmar-monitor.log";
  }

  // What DebugPrint writes to standard error while it prints sText.
  static std::string Print(const std::string& sText) {
    testing::internal::CaptureStderr();
    DebugPrint("%s", sText.c_str());
    return testing::internal::GetCapturedStderr();
  }

  TestHome Home;
};

TEST_F(DebugLogTest, QmDebugChoosesStandardErrorOverTheLog) {
  struct Case {
    const char* pszValue; // null: unset
    bool bStandardError;
  } const aCases[] = {
      {nullptr, false}, {"", false},   {"0", false}, // the user's desktop
      {"1", true},      {"yes", true}, {"00", true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszValue ? c.pszValue : "(unset)");
    if (c.pszValue)
      setenv("QM_DEBUG", c.pszValue, 1);
    else
      unsetenv("QM_DEBUG");
    RestartDiagnostics();
    std::remove(Log().c_str());
    EXPECT_EQ(DiagnosticsOnStandardError(), c.bStandardError);
    const std::string sSeen = Print("Opened tcp://127.0.0.1:10001\n");
    EXPECT_EQ(sSeen, c.bStandardError ? "Opened tcp://127.0.0.1:10001\n" : "");
    EXPECT_EQ(ReadWholeFile(Log()),
              c.bStandardError ? "<missing>" : "Opened tcp://127.0.0.1:10001\n");
  }
}

TEST_F(DebugLogTest, LogGoesIntoTheStateFolder) {
  // Messages are appended unchanged, one after the other, across restarts of the program.
  Print("first\n");
  Print("no newline");
  RestartDiagnostics();
  Print(" second\n");
  EXPECT_EQ(ReadWholeFile(Log()), "first\nno newline second\n");
  EXPECT_EQ(DiagnosticsLogPath(), Log());
  struct stat Info;
  ASSERT_EQ(stat((Home.Path() + "/.local/state/quillmar-monitor").c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);

  // XDG_STATE_HOME names the state folder when it is an absolute path, and is made too.
  ScratchFolder Other;
  const std::string sState = Other.Path() + "/state here";
  setenv("XDG_STATE_HOME", sState.c_str(), 1);
  RestartDiagnostics();
  Print("elsewhere\n");
  EXPECT_EQ(ReadWholeFile(sState + "/quillmar-monitor/quillmar-monitor.log"), "elsewhere\n");
  // A relative one counts as unset.
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(DiagnosticsLogPath(), Log());
}

TEST_F(DebugLogTest, KeepsTheLastMegabyteAndOneOlderFile) {
  const std::string sBlock(32000, 'x');
  const std::string sFirst = "first\n";
  Print(sFirst);
  // Enough blocks to fill the file and start it twice over.
  int nBlocks = 0;
  for (; nBlocks < 70; nBlocks++)
    Print(sBlock + std::to_string(nBlocks) + "\n");
  const std::string sNow = ReadWholeFile(Log());
  const std::string sOlder = ReadWholeFile(Log() + ".1");
  ASSERT_NE(sOlder, "<missing>");
  EXPECT_LE(static_cast<int64_t>(sNow.size()), DIAGNOSTICS_LOG_LIMIT);
  EXPECT_LE(static_cast<int64_t>(sOlder.size()), DIAGNOSTICS_LOG_LIMIT);
  // The newest message ends the log; the file before it was full; the first is gone.
  EXPECT_EQ(sNow.substr(sNow.size() - 3), "69\n");
  EXPECT_GT(static_cast<int64_t>(sOlder.size() + sBlock.size()), DIAGNOSTICS_LOG_LIMIT);
  EXPECT_EQ(sOlder.find(sFirst), std::string::npos);
  EXPECT_EQ(sNow.find(sFirst), std::string::npos);
  // No message is split between the two files.
  EXPECT_EQ(sOlder.back(), '\n');
  EXPECT_EQ(sNow.substr(0, sBlock.size()), sBlock);
}

TEST_F(DebugLogTest, ALogThatCannotBeMadeIsQuiet) {
  struct Case {
    const char* pszName;
    void (*pPrepare)(const std::string& sHome);
  } const aCases[] = {
      // The state folder's place is taken by a file.
      {"file in the way",
       [](const std::string& sHome) {
         mkdir((sHome + "/.local").c_str(), 0700);
         FILE* pFile = fopen((sHome + "/.local/state").c_str(), "w");
         if (pFile != nullptr)
           fclose(pFile);
       }},
      // A home that does not exist is not made.
      {"no home", [](const std::string& sHome) { setenv("HOME", (sHome + "/gone").c_str(), 1); }},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TestHome Scratch;
    c.pPrepare(Scratch.Path());
    RestartDiagnostics();
    EXPECT_EQ(Print("lost\n"), "");
    struct stat Info;
    EXPECT_NE(stat((Scratch.Path() + "/gone").c_str(), &Info), 0);
  }
}

} // namespace
