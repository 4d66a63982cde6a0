#include "lib/SettingsFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/DirList.h"
#include "lib/misc.h"
#include "tests/ScratchHome.h"

namespace {

// A temporary folder, a held tick count starting at 0, and HOME pointing at
// the folder; all restored afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    cwd = GetWorkingDirectory().pText;
    SetTestTickCount(0);
    // The desktop's documents folder is looked for under HOME only.
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    ClearTestTickCount();
    SetUserSettingsDirectory(AString());
    if (chdir(cwd.c_str()) != 0)
      ADD_FAILURE() << "could not return to " << cwd;
  }

  std::string Path(const std::string& rel) const { return root + "/" + rel; }
  void WriteText(const std::string& rel, const std::string& text) const {
    std::ofstream(Path(rel), std::ios::binary) << text;
  }
  std::string ReadText(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& rel) const { return access(Path(rel).c_str(), F_OK) == 0; }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    DIR* pDir = opendir(root.c_str());
    while (const struct dirent* p = pDir ? readdir(pDir) : nullptr) {
      if (p->d_name[0] != '.')
        names.push_back(p->d_name);
    }
    if (pDir)
      closedir(pDir);
    return names;
  }
  AString Folder() const { return AString(root.c_str()); }

  TestHome Home;
  std::string root{Home.Path()};
  std::string cwd;
};

std::string Value(const SettingsFile& store, const char* pszKey) {
  return store.Get(AString(pszKey), AString("<default>")).pText;
}

TEST_F(SettingsFileTest, LoadKeepsKeyAndCommentLines) {
  std::string text = "# a comment\n"
                     "a=1\n"
                     "text without an equals sign\n"
                     "=starts with equals\n"
                     "\n"
                     " b = 2 \r\n"
                     "q=\"quoted value\"\n"
                     "e=C:\\\\x\\ty\n";
  text += std::string("n\0ul=1\n", 7); // a NUL byte is dropped
  WriteText("s.conf", text);
  SettingsFile store(Folder(), "s", 5000);
  EXPECT_EQ(store.GetEntries().GetCount(), 6u);
  EXPECT_EQ(Value(store, "nul"), "1");
  EXPECT_EQ(Value(store, "a"), "1");
  EXPECT_EQ(Value(store, " b "), " 2 "); // nothing trimmed, the CR dropped
  EXPECT_EQ(Value(store, "q"), "quoted value");
  EXPECT_EQ(Value(store, "e"), "C:\\x\ty");
  EXPECT_FALSE(store.IsDirty());

  // Comments and lines with an empty key are never keys.
  EXPECT_EQ(Value(store, "# a comment"), "<default>");
  EXPECT_EQ(Value(store, ""), "<default>");
  EXPECT_EQ(Value(store, "text without an equals sign"), "<default>");

  // The dropped lines are gone after the next save.
  store.Set(AString("a"), AString("10"));
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadText("s.conf"), "# a comment\n"
                                "a=10\n"
                                " b =\" 2 \"\n" // a value with a space is quoted
                                "q=\"quoted value\"\n"
                                "e=C:\\\\x\\ty\n"
                                "nul=1\n");
}

TEST_F(SettingsFileTest, LastLineOfAKeyWins) {
  WriteText("s.conf", "k=1\n; k=9\nk=2\n");
  SettingsFile store(Folder(), "s", 5000);
  EXPECT_EQ(Value(store, "k"), "2");
  EXPECT_EQ(Value(store, "; k"), "<default>");

  store.Set(AString("k"), AString("3"));
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadText("s.conf"), "k=1\n; k=9\nk=3\n");

  store.Remove(AString("k"));
  EXPECT_EQ(Value(store, "k"), "1");
  store.Remove(AString("nothing"));
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadText("s.conf"), "k=1\n; k=9\n");
}

TEST_F(SettingsFileTest, ValuesReadBackAsSet) {
  struct Case {
    const char* pszValue;
    const char* pszLine; // as written in the file
  } const aCases[] = {
      {"C:\\My Files\\devices.txt", "devicefile=\"C:\\\\My Files\\\\devices.txt\""},
      {"a\tb\\c\"d'e", "devicefile=a\\tb\\\\c\\\"d\\'e"}, // a tab is not a space
      {" padded ", "devicefile=\" padded \""},
      {"two\nlines\r", "devicefile=two\\nlines\\r"},
      {"\"", "devicefile=\\\""},
      {"'x'", "devicefile=\\'x\\'"},
      {"", "devicefile="},
      {"a=b", "devicefile=a=b"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    {
      SettingsFile store(Folder(), "v", 5000);
      store.Set(AString("devicefile"), AString(c.pszValue));
      ASSERT_TRUE(store.Save());
    }
    EXPECT_EQ(ReadText("v.conf"), std::string(c.pszLine) + "\n");
    SettingsFile again(Folder(), "v", 5000);
    EXPECT_EQ(Value(again, "devicefile"), c.pszValue);
  }
}

// A number setting takes its default when the value is missing or unusable, and the value
// itself when it is a number inside the range.
TEST_F(SettingsFileTest, NumbersOutsideTheRangeOrNotNumbersTakeTheDefault) {
  struct Case {
    const char* pszValue; // null: no line
    double dExpected;
  } const aCases[] = {
      {nullptr, 1.5}, {"2.25", 2.25}, {"-4", -4.0},  {"10", 10.0},   {"-0", 0.0},
      {"", 1.5},      {"word", 1.5},  {"nan", 1.5},  {"inf", 1.5},   {"-inf", 1.5},
      {"1e308", 1.5}, {"1e999", 1.5}, {"10.5", 1.5}, {"-4.01", 1.5},
  };
  SettingsFile store(Folder(), "n", 5000);
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszValue != nullptr ? c.pszValue : "(none)");
    if (c.pszValue != nullptr)
      store.Set(AString("zoom"), AString(c.pszValue));
    else
      store.Remove(AString("zoom"));
    EXPECT_EQ(store.GetNumber(AString("zoom"), 1.5, -4.0, 10.0), c.dExpected);
  }
}

// A value of many megabytes, with escapes all through it, is written and read back whole;
// escaping and unescaping it must cost time in proportion to its length, or loading such
// a file would hold the program for minutes.
TEST_F(SettingsFileTest, VeryLongValueReadsBack) {
  std::string Long;
  for (int i = 0; Long.size() < (24u << 20); i++)
    Long += i % 64 == 0 ? "\t\"\\" : "value";
  {
    SettingsFile store(Folder(), "long", 5000);
    store.Set(AString("junk"), AString(Long.c_str(), int(Long.size())));
    ASSERT_TRUE(store.Save());
  }
  SettingsFile again(Folder(), "long", 5000);
  EXPECT_TRUE(Value(again, "junk") == Long);
}

TEST_F(SettingsFileTest, ChangesMarkTheStore) {
  WriteText("s.conf", "k=1\n");
  SettingsFile store(Folder(), "s", 5000);
  SetTestTickCount(1000);
  store.Set(AString("k"), AString("1")); // the same value: nothing changes
  EXPECT_FALSE(store.IsDirty());
  EXPECT_EQ(store.GetChangeTick(), 0u);

  store.Set(AString("new"), AString());
  EXPECT_TRUE(store.IsDirty());
  EXPECT_EQ(store.GetChangeTick(), 1000u);
  ASSERT_NE(store.FindEntry(AString("new")), nullptr);
  EXPECT_EQ(store.FindEntry(AString("missing")), nullptr);

  // Keys the file could not give back are refused.
  for (const char* pszKey : {"", "a=b", "#c", ";d", "e\nf", "g\r"}) {
    SCOPED_TRACE(pszKey);
    testing::internal::CaptureStderr();
    store.Set(AString(pszKey), AString("v"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't be stored"), std::string::npos);
  }
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadText("s.conf"), "k=1\nnew=\n");
}

TEST_F(SettingsFileTest, WriteBackDelays) {
  // A burst of changes is written on the first test 5000 ms after the last.
  {
    SettingsFile store(Folder(), "burst", 5000);
    SetTestTickCount(1000);
    store.Set(AString("a"), AString("1"));
    SetTestTickCount(2000);
    store.Set(AString("b"), AString("2"));
    SetTestTickCount(6999);
    store.FlushIfDue();
    EXPECT_FALSE(Exists("burst.conf"));
    SetTestTickCount(7000);
    EXPECT_EQ(Value(store, "a"), "1");
    EXPECT_FALSE(Exists("burst.conf")) << "a read never writes";
    store.FlushIfDue();
    EXPECT_EQ(ReadText("burst.conf"), "a=1\nb=2\n");
    EXPECT_FALSE(store.IsDirty());
    EXPECT_EQ(store.GetWriteTick(), 7000u);
  }
  // A first change 60 s after the last load is written at once.
  SetTestTickCount(0);
  {
    SettingsFile store(Folder(), "late", 5000);
    SetTestTickCount(70000);
    store.Set(AString("a"), AString("1"));
    EXPECT_EQ(ReadText("late.conf"), "a=1\n");
  }
  // A store that goes away writes what is pending.
  {
    SettingsFile store(Folder(), "exit", 5000);
    store.Set(AString("a"), AString("1"));
    EXPECT_FALSE(Exists("exit.conf"));
  }
  EXPECT_EQ(ReadText("exit.conf"), "a=1\n");
  // Tick arithmetic survives the wrap of the counter.
  SetTestTickCount(0xFFFFF000u);
  {
    SettingsFile store(Folder(), "wrap", 5000);
    store.Set(AString("a"), AString("1"));
    SetTestTickCount(0x00000100u); // 0x1100 ms later
    store.FlushIfDue();
    EXPECT_FALSE(Exists("wrap.conf"));
    SetTestTickCount(0x00000388u); // 5000 ms after the change
    store.FlushIfDue();
    EXPECT_TRUE(Exists("wrap.conf"));
  }
}

// How long until the write-back test writes: what lets a caller sleep until then.
TEST_F(SettingsFileTest, NextFlushSaysWhenTheWriteBackTestWillWrite) {
  SetTestTickCount(1000);
  SettingsFile store(Folder(), "next", 5000);
  uint32_t nIn = 12345;
  EXPECT_FALSE(store.NextFlushIn(1000, nIn)) << "nothing unsaved";
  store.Set(AString("a"), AString("1"));
  const struct {
    uint32_t nNow;
    uint32_t nIn;
  } Cases[] = {{1000, 5000}, {5999, 1}, {6000, 0}, {9000, 0}};
  for (const auto& c : Cases) {
    ASSERT_TRUE(store.NextFlushIn(c.nNow, nIn)) << c.nNow;
    EXPECT_EQ(nIn, c.nIn) << c.nNow;
  }
  SetTestTickCount(6000);
  store.FlushIfDue();
  EXPECT_FALSE(store.NextFlushIn(6000, nIn));

  // After a failed write the retry waits for its own pace, past the change delay.
  ASSERT_EQ(mkdir(Path("next.conf.blocked").c_str(), 0755), 0);
  ASSERT_EQ(rename(Path("next.conf").c_str(), Path("next.conf.old").c_str()), 0);
  ASSERT_EQ(rename(Path("next.conf.blocked").c_str(), Path("next.conf").c_str()), 0);
  SetTestTickCount(10000);
  store.Set(AString("b"), AString("2"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.Save());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(store.NextFlushIn(15000, nIn));
  EXPECT_EQ(nIn, 55000u);
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheStoreUnsaved) {
  // A folder where the file should be: the rename over it fails.
  ASSERT_EQ(mkdir(Path("busy.conf").c_str(), 0755), 0);
  SettingsFile store(Folder(), "busy", 5000);
  store.Set(AString("a"), AString("1"));

  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.Save());
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("busy.conf' not saved"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  EXPECT_TRUE(store.IsDirty());
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"busy.conf"})) << "no temporary file left";

  // The write-back test does not retry at once, nor on every tick.
  SetTestTickCount(6000);
  testing::internal::CaptureStderr();
  store.FlushIfDue();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Once the way is clear, a later test saves.
  ASSERT_EQ(rmdir(Path("busy.conf").c_str()), 0);
  SetTestTickCount(60000);
  store.FlushIfDue();
  EXPECT_FALSE(store.IsDirty());
  EXPECT_EQ(ReadText("busy.conf"), "a=1\n");

  // A folder that does not exist.
  std::string lostLog;
  testing::internal::CaptureStderr();
  {
    SettingsFile lost(AString(Path("no/such/dir").c_str()), "x", 5000);
    lost.Set(AString("a"), AString("1"));
    EXPECT_FALSE(lost.Save());
    EXPECT_TRUE(lost.IsDirty());
  } // its destructor tries once more
  lostLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(lostLog.find("x.conf' not saved"), std::string::npos) << lostLog;
  EXPECT_EQ(std::count(lostLog.begin(), lostLog.end(), '\n'), 2);
}

TEST_F(SettingsFileTest, SaveKeepsModeAndWritesThroughLinks) {
  WriteText("real.conf", "a=1\n");
  ASSERT_EQ(chmod(Path("real.conf").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.conf", Path("link.conf").c_str()), 0);
  SettingsFile store(Folder(), "link", 5000);
  EXPECT_EQ(Value(store, "a"), "1");
  store.Set(AString("a"), AString("2"));
  ASSERT_TRUE(store.Save());
  struct stat st;
  ASSERT_EQ(lstat(Path("link.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(Path("real.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadText("real.conf"), "a=2\n");
}

TEST_F(SettingsFileTest, StoreLocations) {
  SettingsFile user(AString("Quillmar Monitor"), true, 5000);
  EXPECT_STREQ(user.GetPath().pText, Path("Quillmar Monitor.conf").c_str());

  SetUserSettingsDirectory(AString(Path("elsewhere").c_str()));
  SettingsFile moved(AString("x"), true, 5000);
  EXPECT_STREQ(moved.GetPath().pText, Path("elsewhere/x.conf").c_str());
  SetUserSettingsDirectory(AString());

  SettingsFile local(AString("x"), false, 5000);
  EXPECT_STREQ(local.GetPath().pText, "x.conf");

  // Without HOME, the home of the password entry; never the global file.
  unsetenv("HOME");
  const struct passwd* pEntry = getpwuid(geteuid());
  ASSERT_NE(pEntry, nullptr);
  SettingsFile homeless(AString("x"), true, 5000);
  EXPECT_EQ(std::string(homeless.GetPath().pText), std::string(pEntry->pw_dir) + "/x.conf");
  EXPECT_STREQ(GetHomeDirectory().pText, pEntry->pw_dir);
}

TEST(SettingsFileDeathTest, GlobalStoreBeforeTheApplicationDirectory) {
  // A fresh process, in which the application directory was never set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(GetGlobalSettings(), testing::ExitedWithCode(1),
              "Error: GetApplicationDirectory\\(\\) called before application directory set!");
}

TEST_F(SettingsFileTest, GlobalStoreInTheApplicationDirectory) {

  EXPECT_FALSE(SetApplicationDirectory(AString(Path("missing").c_str())));
  EXPECT_STREQ(GetApplicationDirectory().pText, Path("missing").c_str());

  ASSERT_EQ(mkdir(Path("app").c_str(), 0755), 0);
  ASSERT_TRUE(chdir(root.c_str()) == 0);
  EXPECT_TRUE(SetApplicationDirectory(AString("app"))); // relative: made absolute
  EXPECT_STREQ(GetApplicationDirectory().pText, Path("app").c_str());
  EXPECT_STREQ(GetWorkingDirectory().pText, Path("app").c_str());

  // The store's path stays put when the current directory moves.
  ASSERT_TRUE(chdir("/") == 0);
  SettingsFile& global = GetGlobalSettings();
  EXPECT_STREQ(global.GetPath().pText, Path("app/Quillmar Monitor.conf").c_str());
  global.Set(AString("timerrate"), AString("50"));
  ASSERT_TRUE(global.Save());
  EXPECT_EQ(ReadText("app/Quillmar Monitor.conf"), "timerrate=50\n");
  EXPECT_EQ(&GetGlobalSettings(), &global);
}

TEST_F(SettingsFileTest, DesktopDocumentsFolder) {
  struct Case {
    const char* pszDirs; // user-dirs.dirs; null: no file
    const char* pszWant; // "~/" stands for the base; "": none named
  } const aCases[] = {
      {nullptr, ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "~/Dokumente"},
      {"# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\r\n"
       "  XDG_DOCUMENTS_DIR = \"$HOME/Dokumente\"\r\n"
       "XDG_MUSIC_DIR=\"$HOME/Musik\"",
       "~/Dokumente"},                                                    // among others, CR LF
      {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},            // absolute
      {"XDG_DOCUMENTS_DIR=\"$HOME/A \\\"B\\\" \\$x\"\n", "~/A \"B\" $x"}, // escapes
      {"XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", "~/New"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""}, // turned off
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
      {"XDG_DOCUMENTS_DIR=$HOME/Docs\n", ""}, // not quoted
      {"XDG_DOCUMENTS_DIR=\"Docs\"\n", ""},   // relative
      {"XDG_DOCUMENTS_DIR=\"$HOMEDIR/Docs\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", ""}, // no closing quote
      {"#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOCUMENTS_DIRS=\"/x\"\n", ""},
  };
  ASSERT_EQ(mkdir(Path("home").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("home/.config").c_str(), 0755), 0);
  const AString base(Path("home").c_str());
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszDirs ? c.pszDirs : "(no file)");
    std::remove(Path("home/.config/user-dirs.dirs").c_str());
    if (c.pszDirs)
      WriteText("home/.config/user-dirs.dirs", c.pszDirs);
    std::string sWant = c.pszWant;
    if (sWant.rfind("~/", 0) == 0)
      sWant = Path("home") + sWant.substr(1);
    EXPECT_EQ(std::string(DesktopDocumentsDirectory(base).pText), sWant);
  }

  // A NUL in the value names no folder, rather than the part before it.
  const char aNul[] = "XDG_DOCUMENTS_DIR=\"$HOME/Docs/\0x\"\n";
  EXPECT_STREQ(DocumentsFolderInUserDirs(aNul, sizeof(aNul) - 1, base).pText, "");

  // XDG_CONFIG_HOME, when absolute, is where the file is looked for.
  WriteText("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/New\"\n");
  ASSERT_EQ(mkdir(Path("config").c_str(), 0755), 0);
  WriteText("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
  setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
  EXPECT_STREQ(DesktopDocumentsDirectory(base).pText, Path("home/Elsewhere").c_str());
  setenv("XDG_CONFIG_HOME", "config", 1);
  EXPECT_STREQ(DesktopDocumentsDirectory(base).pText, Path("home/New").c_str());
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsFileTest, DesktopDocumentsFolderComesFirst) {
  ASSERT_EQ(mkdir(Path(".config").c_str(), 0755), 0);
  WriteText(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  const AString base(root.c_str());
  // Named but not made yet: the usual candidates follow, after one line for it.
  ASSERT_EQ(mkdir(Path("My Documents").c_str(), 0755), 0);
  testing::internal::CaptureStderr();
  EXPECT_STREQ(FindUserDocumentsDirectory(base).pText, Path("My Documents").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "'" + Path("Dokumente") +
                                                        "' doesn't exist!\n'" + Path("Documents") +
                                                        "' doesn't exist!\n");
  // There: it is the folder, before "Documents", and nothing is said or made.
  ASSERT_EQ(mkdir(Path("Dokumente").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("Documents").c_str(), 0755), 0);
  testing::internal::CaptureStderr();
  EXPECT_STREQ(FindUserDocumentsDirectory(base).pText, Path("Dokumente").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(Exists("Quillmar Monitor"));
}

TEST_F(SettingsFileTest, DesktopDocumentsFileThatIsNoPlainFileNamesNoFolder) {
  // Each would name ~/Dokumente if it were read like a file the desktop wrote.
  const std::string sLine = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  struct Case {
    const char* pszName;
    bool (*pPlant)(const std::string& sFile, const std::string& sLine);
    const char* pszSaid; // the diagnostic's text after the path
  } const aCases[] = {
      // Opened for reading, a FIFO waits for a writer that never comes.
      {"FIFO",
       [](const std::string& sFile, const std::string&) {
         return mkfifo(sFile.c_str(), 0600) == 0;
       },
       "': it is not a regular file\n"},
      // Endless bytes without a line feed.
      {"link to /dev/zero",
       [](const std::string& sFile, const std::string&) {
         return symlink("/dev/zero", sFile.c_str()) == 0;
       },
       "': it is not a regular file\n"},
      // The line, then 200 MB more of one line (a sparse file: it costs no disk).
      {"oversized",
       [](const std::string& sFile, const std::string& sLine) {
         std::ofstream(sFile, std::ios::binary) << sLine;
         return truncate(sFile.c_str(), 200 * 1024 * 1024) == 0;
       },
       "': it holds more than 65536 bytes\n"},
  };
  ASSERT_EQ(mkdir(Path(".config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("Dokumente").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("Documents").c_str(), 0755), 0);
  const AString base(root.c_str());
  const std::string sFile = Path(".config/user-dirs.dirs");
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    std::remove(sFile.c_str());
    ASSERT_TRUE(c.pPlant(sFile, sLine));
    // In a child that an alarm ends if the read waits or runs on.
    EXPECT_EXIT(
        {
          alarm(5);
          _exit(DesktopDocumentsDirectory(base).nLength == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    if (HasFailure())
      return;
    // The usual candidates follow.
    testing::internal::CaptureStderr();
    EXPECT_STREQ(FindUserDocumentsDirectory(base).pText, Path("Documents").c_str());
    const std::string sSaid = testing::internal::GetCapturedStderr();
    EXPECT_NE(sSaid.find(sFile + c.pszSaid), std::string::npos) << sSaid;
  }
  // A plain file of the kind the desktop writes is still read.
  std::remove(sFile.c_str());
  WriteText(".config/user-dirs.dirs", sLine);
  EXPECT_STREQ(FindUserDocumentsDirectory(base).pText, Path("Dokumente").c_str());
}

TEST_F(SettingsFileTest, UserDocumentsFolder) {
  struct Case {
    const char* pszName;
    std::vector<std::string> make; // folders to make first ("=x": a file x)
    const char* pszWant;           // relative to the base
    int nMissingLines;
  } const aCases[] = {
      {"documents", {"Documents", "My Documents"}, "Documents", 0},
      {"my documents", {"My Documents"}, "My Documents", 1},
      {"a file is no folder", {"=Documents", "Quillmar Monitor"}, "Quillmar Monitor", 2},
      {"none", {}, "Quillmar Monitor", 3}, // made
  };
  int nCase = 0;
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const std::string base = "base" + std::to_string(nCase++);
    ASSERT_EQ(mkdir(Path(base).c_str(), 0755), 0);
    for (const std::string& item : c.make) {
      if (item[0] == '=')
        WriteText(base + "/" + item.substr(1), "");
      else
        ASSERT_EQ(mkdir(Path(base + "/" + item).c_str(), 0755), 0);
    }
    testing::internal::CaptureStderr();
    const AString folder = FindUserDocumentsDirectory(AString(Path(base).c_str()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(folder.pText, Path(base + "/" + c.pszWant).c_str());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.nMissingLines) << log;
    if (c.nMissingLines) {
      EXPECT_NE(log.find("'" + Path(base + "/Documents") + "' doesn't exist!\n"),
                std::string::npos);
    }
    AFileInfo info;
    EXPECT_TRUE(GetFileInfo(folder, &info) && info.IsDirectory());
  }
  // A base where no folder can be made answers the base itself.
  WriteText("plainfile", "");
  testing::internal::CaptureStderr();
  EXPECT_STREQ(FindUserDocumentsDirectory(AString(Path("plainfile").c_str())).pText,
               Path("plainfile").c_str());
  testing::internal::GetCapturedStderr();
  // A base that does not exist is answered as it is, and nothing is made in its place.
  testing::internal::CaptureStderr();
  EXPECT_STREQ(FindUserDocumentsDirectory(AString(Path("gone/home").c_str())).pText,
               Path("gone/home").c_str());
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(GetFileInfo(AString(Path("gone").c_str()), nullptr));

  // The program's folder is found under HOME and then kept.
  ASSERT_EQ(mkdir(Path("Documents").c_str(), 0755), 0);
  const AString& documents = GetUserDocumentsDirectory();
  EXPECT_STREQ(documents.pText, Path("Documents").c_str());
  setenv("HOME", "/nonexistent", 1);
  EXPECT_EQ(&GetUserDocumentsDirectory(), &documents);
  EXPECT_STREQ(GetUserDocumentsDirectory().pText, Path("Documents").c_str());
}

} // namespace
