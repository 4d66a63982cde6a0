#include "lib/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "lib/misc.h"
#include "tests/ScratchHome.h"
#include "tests/TestTimeZone.h"

namespace {

// 2026-05-01 10:36:12.345 UTC.
constexpr int64_t StartMs = 1777631772345;
const char* const Start = "2026-05-01 10:36:12.345 ";

// Diagnostics as a user's program writes them: QM_DEBUG and XDG_STATE_HOME unset, HOME a
// scratch folder, the clock held at Start in UTC.  Afterwards the test program's own choice
// (standard error) and clock come back.
class DebugLogTest : public testing::Test {
protected:
  void SetUp() override {
    SetTestCalendarTime(StartMs);
    unsetenv("QM_DEBUG");
    unsetenv("XDG_STATE_HOME");
    RestartDiagnostics();
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    setenv("QM_DEBUG", "1", 1);
    RestartDiagnostics();
    ClearTestCalendarTime();
  }

  std::string Folder() const { return Home.Path() + "/.local/state/quillmar-monitor"; }
  std::string Log() const { return Folder() + "/quillmar-monitor.log"; }

  // What DebugPrint writes to standard error while it prints sText.
  static std::string Print(const std::string& sText) {
    testing::internal::CaptureStderr();
    DebugPrint("%s", sText.c_str());
    return testing::internal::GetCapturedStderr();
  }

  // The log's text with each run's first line, which names this program's version and
  // process, as "<run>\n".
  static std::string WithoutRunLines(const std::string& sLog) {
    static const std::regex RunLine("[0-9: .-]{24}Quillmar Monitor [0-9]+(\\.[0-9]+)* started, "
                                    "process " +
                                    std::to_string(getpid()) + "\n");
    return std::regex_replace(sLog, RunLine, "<run>\n");
  }

  TestHome Home;
  TestTimeZone Zone{"UTC0"};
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
    // Standard error has the message exactly as it was printed.
    const std::string sSeen = Print("Opened tcp://127.0.0.1:10001\n");
    EXPECT_EQ(sSeen, c.bStandardError ? "Opened tcp://127.0.0.1:10001\n" : "");
    EXPECT_EQ(WithoutRunLines(ReadWholeFile(Log())),
              c.bStandardError ? "<missing>"
                               : "<run>\n" + std::string(Start) + "Opened tcp://127.0.0.1:10001\n");
  }
}

TEST_F(DebugLogTest, LogGoesIntoTheStateFolder) {
  // Appended across restarts of the program, each run after a line of its own.
  Print("first\n");
  RestartDiagnostics();
  Print("second\n");
  EXPECT_EQ(WithoutRunLines(ReadWholeFile(Log())),
            "<run>\n" + std::string(Start) + "first\n<run>\n" + Start + "second\n");
  EXPECT_EQ(DiagnosticsLogPath(), Log());
  struct stat Info;
  ASSERT_EQ(stat(Folder().c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(Log().c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0600u);

  // XDG_STATE_HOME names the state folder when it is an absolute path, and is made too.
  ScratchFolder Other;
  const std::string sState = Other.Path() + "/state here";
  setenv("XDG_STATE_HOME", sState.c_str(), 1);
  RestartDiagnostics();
  Print("elsewhere\n");
  EXPECT_EQ(WithoutRunLines(ReadWholeFile(sState + "/quillmar-monitor/quillmar-monitor.log")),
            "<run>\n" + std::string(Start) + "elsewhere\n");
  // A relative one counts as unset.
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(DiagnosticsLogPath(), Log());
}

TEST_F(DebugLogTest, EveryLineCarriesTheTimeItBegan) {
  // The run's line is written at the start, with the time then, before any message.
  BeginDiagnostics();
  const std::string sRun = ReadWholeFile(Log());
  EXPECT_EQ(WithoutRunLines(sRun), "<run>\n");
  EXPECT_EQ(sRun.substr(0, 24), Start);
  EXPECT_NE(sRun.find("started, process " + std::to_string(getpid()) + "\n"), std::string::npos);

  struct Step {
    int64_t nMs; // the clock, from 1970 in UTC
    const char* pszMessage;
  } const aSteps[] = {
      {1777631772345, "one\ntwo\n"}, // every line of a message
      {1777593600005, "half"},       // midnight, 5 ms: leading zeros
      {1777593601999, " done\n"},    // a line finished later keeps its first stamp
      {-1, "before 1970\n"},         // a clock set back still has whole fields
      {1777631772345, "\n"},         // an empty line
  };
  for (const Step& s : aSteps) {
    SetTestCalendarTime(s.nMs);
    Print(s.pszMessage);
  }
  EXPECT_EQ(ReadWholeFile(Log()).substr(sRun.size()), "2026-05-01 10:36:12.345 one\n"
                                                      "2026-05-01 10:36:12.345 two\n"
                                                      "2026-05-01 00:00:00.005 half done\n"
                                                      "1969-12-31 23:59:59.999 before 1970\n"
                                                      "2026-05-01 10:36:12.345 \n");

  // A run that ended within a line (a crash) leaves the next run's line on a line of its own.
  SetTestCalendarTime(StartMs);
  Print("cut off");
  RestartDiagnostics();
  Print("next\n");
  const std::string sLog = ReadWholeFile(Log());
  EXPECT_EQ(WithoutRunLines(sLog.substr(sLog.find("cut off"))),
            "cut off\n<run>\n" + std::string(Start) + "next\n");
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
  // No message is split between the two files: the new one begins with a whole line.
  EXPECT_EQ(sOlder.back(), '\n');
  EXPECT_EQ(sNow.substr(0, 24 + sBlock.size()), Start + sBlock);
}

TEST_F(DebugLogTest, ALogThatCannotBeRotatedBeginsAgainWithinItsBound) {
  // The older file's place is taken by a folder that is not empty: the rename fails.
  ASSERT_TRUE(std::filesystem::create_directories(Log() + ".1"));
  FILE* pInside = fopen((Log() + ".1/kept").c_str(), "w");
  ASSERT_NE(pInside, nullptr);
  fclose(pInside);

  const std::string sBlock(32000, 'y');
  for (int i = 0; i < 100; i++) {
    Print(sBlock + std::to_string(i) + "\n");
    struct stat Info;
    ASSERT_EQ(stat(Log().c_str(), &Info), 0);
    ASSERT_LE(static_cast<int64_t>(Info.st_size), DIAGNOSTICS_LOG_LIMIT) << "after block " << i;
  }
  const std::string sLog = ReadWholeFile(Log());
  EXPECT_EQ(
      sLog.rfind(std::string(Start) + "The log could not be kept as quillmar-monitor.log.1 (", 0),
      0u);
  EXPECT_EQ(sLog.substr(sLog.size() - 3), "99\n");
  EXPECT_EQ(ReadWholeFile(Log() + ".1/kept"), "");
}

TEST_F(DebugLogTest, WhatIsNoRegularFileIsNeitherWaitedOnNorWritten) {
  ScratchFolder Elsewhere;
  const std::string sOther = Elsewhere.Write("other", "not the log\n");
  struct Case {
    const char* pszName;
    // Puts something in the log's place; answers a descriptor to hold open meanwhile, or -1.
    int (*pPlant)(const std::string& sLog, const std::string& sOther);
  } const aCases[] = {
      // An open for writing would wait for a reader.
      {"FIFO", [](const std::string& sLog,
                  const std::string&) { return mkfifo(sLog.c_str(), 0600) == 0 ? -1 : -2; }},
      // A reader that never reads: the writes would stop once the pipe is full.
      {"FIFO with a stalled reader",
       [](const std::string& sLog, const std::string&) {
         if (mkfifo(sLog.c_str(), 0600) != 0)
           return -2;
         return open(sLog.c_str(), O_RDONLY | O_NONBLOCK);
       }},
      // A planted link: nothing is appended to what it names, nor made where it points.
      {"link to a file",
       [](const std::string& sLog, const std::string& sOther) {
         return symlink(sOther.c_str(), sLog.c_str()) == 0 ? -1 : -2;
       }},
      {"link to nothing",
       [](const std::string& sLog, const std::string& sOther) {
         return symlink((sOther + ".made").c_str(), sLog.c_str()) == 0 ? -1 : -2;
       }},
      {"link to a device",
       [](const std::string& sLog, const std::string&) {
         return symlink("/dev/null", sLog.c_str()) == 0 ? -1 : -2;
       }},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TestHome Scratch;
    const std::string sFolder = Scratch.Path() + "/.local/state/quillmar-monitor";
    const std::string sLog = sFolder + "/quillmar-monitor.log";
    ASSERT_TRUE(std::filesystem::create_directories(sFolder));
    const int nHeld = c.pPlant(sLog, sOther);
    ASSERT_NE(nHeld, -2);
    RestartDiagnostics();
    // In a child that an alarm ends if a message waits: well past a pipe's buffer.
    EXPECT_EXIT(
        {
          alarm(5);
          const std::string sBlock(4000, 'z');
          for (int i = 0; i < 50; i++)
            DebugPrint("%s\n", sBlock.c_str());
          _exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Print("lost\n"), "");
    if (nHeld >= 0)
      close(nHeld);
    struct stat Info;
    ASSERT_EQ(lstat(sLog.c_str(), &Info), 0);
    EXPECT_FALSE(S_ISREG(Info.st_mode));
    EXPECT_EQ(ReadWholeFile(sOther), "not the log\n");
    EXPECT_EQ(ReadWholeFile(sOther + ".made"), "<missing>");
  }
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
