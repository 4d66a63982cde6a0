#include "lib/DirList.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "lib/misc.h"
#include "tests/ScratchHome.h"
#include "tests/TestTimeZone.h"

namespace {

// A temporary folder with a small tree of files, removed afterwards; the
// clock zone is UTC so that file times read as written.
class DirListTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(root.empty()); }
  void SetZone(const char* pszZone) { zone.Set(pszZone); }

  std::string Path(const std::string& rel) const { return root + "/" + rel; }
  void MakeFile(const std::string& rel, size_t nSize = 0) const {
    FILE* pFile = fopen(Path(rel).c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << rel;
    for (size_t i = 0; i < nSize; ++i)
      fputc('x', pFile);
    fclose(pFile);
  }
  void MakeDir(const std::string& rel) const {
    ASSERT_EQ(mkdir(Path(rel).c_str(), 0755), 0) << rel;
  }
  // Sets the last write (and access) time in seconds and nanoseconds since 1970.
  void SetTime(const std::string& rel, time_t nSeconds, long nNanoseconds = 0) const {
    const struct timespec times[2] = {{nSeconds, nNanoseconds}, {nSeconds, nNanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
  }

  ScratchFolder Folder{"qm-dirlist"};
  std::string root{Folder.Path()};
  TestTimeZone zone{"UTC0"};
};

std::vector<std::string> Texts(const AList& list) {
  std::vector<std::string> texts;
  for (AListNode* p = list.GetFirst(); p; p = p->pNext)
    texts.push_back(NodeCast<AString>(p)->pText);
  return texts;
}

std::vector<std::string> Names(const AList& list) {
  std::vector<std::string> names;
  for (AListNode* p = list.GetFirst(); p; p = p->pNext)
    names.push_back(NodeCast<AFileNode>(p)->Info.name.pText);
  return names;
}

bool CollectVisit(const AFileInfo& info, void* pContext) {
  static_cast<std::vector<std::string>*>(pContext)->push_back(info.name.pText);
  return true;
}

TEST_F(DirListTest, FileInformation) {
  MakeFile("plain.txt", 1234);
  MakeFile(".secret");
  chmod(Path(".secret").c_str(), 0444);
  MakeDir("folder");
  MakeDir(".cache");
  struct Case {
    const char* pszName;
    uint16_t nAttributes;
  } const aCases[] = {
      {"plain.txt", 0x01FF},
      {".secret", 0x216D}, // read-only and hidden
      {"folder", 0x81FF},
      {".cache", 0xA1FF},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AFileInfo info;
    ASSERT_TRUE(GetFileInfo(AString(Path(c.pszName).c_str()), &info));
    EXPECT_EQ(info.attributes, c.nAttributes);
    EXPECT_STREQ(info.path.pText, Path(c.pszName).c_str());
    EXPECT_STREQ(info.name.pText, c.pszName);
  }
  AFileInfo info;
  ASSERT_TRUE(GetFileInfo(AString(Path("plain.txt").c_str()), &info));
  EXPECT_EQ(info.size, 1234u);
  ASSERT_TRUE(GetFileInfo(AString(Path("folder").c_str()), &info));
  EXPECT_EQ(info.size, 0u);

  EXPECT_FALSE(GetFileInfo(AString(Path("missing").c_str()), &info));
  EXPECT_FALSE(GetFileInfo(AString(Path("folder/").c_str()), &info)) << "trailing separator";
  EXPECT_FALSE(GetFileInfo(AString(), &info));
  // A pattern in the last component answers the first entry that matches.
  ASSERT_TRUE(GetFileInfo(AString(Path("pl*.t?t").c_str()), &info));
  EXPECT_STREQ(info.name.pText, "plain.txt");
  EXPECT_FALSE(GetFileInfo(AString(Path("*.none").c_str()), nullptr));
}

TEST_F(DirListTest, FileTimesAreLocalMillisecondsSince1980) {
  MakeFile("t");
  struct Case {
    const char* pszZone;
    time_t nSeconds;
    long nNanoseconds;
    uint32_t nDays, nMs;
  } const aCases[] = {
      {"UTC0", 315532800, 0, 0, 0},                    // 1980-01-01 00:00:00.000
      {"UTC0", 315532800 + 86401, 500000000, 1, 1500}, // 1980-01-02 00:00:01.500
      {"UTC0", 315532800 + 86401, 999999, 1, 1000},    // below a millisecond is cut
      {"XXX-2", 315532800 + 22 * 3600, 0, 1, 0},       // 22:00 UTC is midnight two hours east
      {"UTC0", 1000, 0, 0, 0},                         // before the epoch: held at the epoch
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nSeconds);
    SetZone(c.pszZone);
    SetTime("t", c.nSeconds, c.nNanoseconds);
    AFileInfo info;
    ASSERT_TRUE(GetFileInfo(AString(Path("t").c_str()), &info));
    EXPECT_EQ(info.modified.nDays, c.nDays);
    EXPECT_EQ(info.modified.nMsOfDay, c.nMs);
    EXPECT_EQ(info.accessed, info.modified);
  }
}

TEST_F(DirListTest, CollectFileNamesByPatternMaskAndDepth) {
  MakeFile("B.txt");
  MakeFile("a.txt");
  MakeFile("X.TXT"); // the pattern test is case-sensitive
  MakeDir("c.txt");  // a folder: left out by the mask
  MakeFile("c.txt/in1.txt");
  MakeDir("c.txt/deeper");
  MakeFile("c.txt/deeper/in2.txt");
  const AString folder(root.c_str());

  struct Case {
    int nDepth;
    std::vector<std::string> want;
  } const aCases[] = {
      {0, {Path("a.txt"), Path("B.txt")}},
      {1, {Path("a.txt"), Path("B.txt"), Path("c.txt/in1.txt")}},
      {-1, {Path("a.txt"), Path("B.txt"), Path("c.txt/deeper/in2.txt"), Path("c.txt/in1.txt")}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nDepth);
    AList list;
    EXPECT_TRUE(CollectFileNames(folder, AString("*.txt"), c.nDepth, list, 0x8000, 0));
    EXPECT_EQ(Texts(list), c.want);
  }

  // Folders only; "*" matches every name.
  AList folders;
  EXPECT_TRUE(CollectFileNames(folder, AString("*"), -1, folders, 0x8000, 0x8000));
  EXPECT_EQ(Texts(folders), (std::vector<std::string>{Path("c.txt"), Path("c.txt/deeper")}));

  // A pattern that does not compile matches nothing.
  AList none;
  EXPECT_TRUE(CollectFileNames(folder, AString("(unclosed"), 0, none, 0, 0));
  EXPECT_EQ(none.GetCount(), 0u);

  // An empty folder is the current directory, and the paths stay relative.
  const AString cwd = GetWorkingDirectory();
  ASSERT_TRUE(SetWorkingDirectory(folder));
  AList here;
  EXPECT_TRUE(CollectFileNames(AString(), AString("*.txt"), 0, here, 0x8000, 0));
  EXPECT_EQ(Texts(here), (std::vector<std::string>{"a.txt", "B.txt"}));
  ASSERT_TRUE(SetWorkingDirectory(cwd));

  // A stop flag that is set ends the walk at once.
  ScanStopRecord stop;
  stop.bStop = true;
  AList stopped;
  EXPECT_FALSE(CollectFileNames(folder, AString("*"), -1, stopped, 0, 0, &stop));
  EXPECT_EQ(stopped.GetCount(), 0u);
}

TEST_F(DirListTest, CollectFilesSortOrders) {
  MakeFile("b.txt", 30);
  MakeFile("A.log", 10);
  MakeFile("c.dat", 20);
  MakeFile(".hidden", 5);
  MakeDir("dA");
  MakeDir("dz");
  SetTime("b.txt", 400000000);
  SetTime("c.dat", 500000000);
  SetTime("A.log", 600000000);
  SetTime(".hidden", 700000000);
  SetTime("dA", 450000000);
  SetTime("dz", 550000000);
  const AString folder(root.c_str());

  struct Case {
    FileSortFlags nFlags;
    std::vector<std::string> want;
  } const aCases[] = {
      {0, {"dA", "dz", "A.log", "b.txt", "c.dat"}},
      {0x1000, {"dz", "dA", "c.dat", "b.txt", "A.log"}}, // folders still first
      {0x2000, {"A.log", "b.txt", "c.dat", "dA", "dz"}}, // folders and files mixed
      {15, {"dA", "dz", "A.log", "b.txt", "c.dat"}},     // unknown orders sort by name
      {1, {"dA", "dz", "A.log", "b.txt", "c.dat"}},      // one folder: by name
      {2, {"dA", "dz", "c.dat", "A.log", "b.txt"}},      // extension
      {3, {"A.log", "c.dat", "b.txt", "dz", "dA"}},      // newest first, folders last
      {3 | 0x1000, {"b.txt", "c.dat", "A.log", "dA", "dz"}},
      {4, {"dA", "dz", "A.log", "c.dat", "b.txt"}}, // size
      {4 | 0x1000, {"dz", "dA", "b.txt", "c.dat", "A.log"}},
      {4 | 0x2000, {"dA", "dz", "A.log", "c.dat", "b.txt"}}, // folders mixed in have size 0
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nFlags);
    AList list;
    // Hidden entries excluded.
    EXPECT_TRUE(CollectFiles(folder, AString("*"), 0, list, c.nFlags, 0, 0x2000));
    EXPECT_EQ(Names(list), c.want);
  }

  AList logs;
  EXPECT_TRUE(CollectFiles(folder, AString("*.log"), 0, logs, 0, 0, 0x8000));
  ASSERT_EQ(Names(logs), (std::vector<std::string>{"A.log"}));
  const AFileInfo& info = NodeCast<AFileNode>(logs.GetFirst())->Info;
  EXPECT_EQ(info.size, 10u);
  EXPECT_STREQ(info.path.pText, Path("A.log").c_str());

  // Nodes that are not entries compare equal to everything.
  AString text("x");
  const AFileNode node(info);
  FileSortFlags nFlags = 0;
  EXPECT_EQ(CompareFileNames(&text, &node, &nFlags), 0);
  EXPECT_EQ(CompareFileDates(&node, &text, nullptr), 0);
  EXPECT_EQ(GetFileSortFunction(3), CompareFileDates);
  EXPECT_EQ(GetFileSortFunction(0x2004), CompareFileSizes);
}

TEST_F(DirListTest, ScanDirectoryWalks) {
  MakeFile("one.txt");
  MakeDir("sub");
  MakeFile("sub/two.txt");
  MakeFile("sub/skip.dat");
  // A link back up would make an endless walk if links were descended.
  ASSERT_EQ(symlink("..", Path("sub/up").c_str()), 0);
  const AString folder(root.c_str());

  std::vector<std::string> seen;
  EXPECT_TRUE(ScanDirectory(folder, AString("*.txt"), -1, CollectVisit, &seen));
  // The folder is not selected but is given to the visitor because the walk
  // descends; the link is listed by neither pattern nor descent.
  EXPECT_EQ(std::multiset<std::string>(seen.begin(), seen.end()),
            (std::multiset<std::string>{"one.txt", "sub", "two.txt"}));

  seen.clear();
  EXPECT_TRUE(ScanPath(AString(Path("*").c_str()), -1, CollectVisit, &seen));
  EXPECT_EQ(std::multiset<std::string>(seen.begin(), seen.end()),
            (std::multiset<std::string>{"one.txt", "sub", "two.txt", "skip.dat", "up"}));

  // The first false answer ends the walk.
  int nVisits = 0;
  EXPECT_FALSE(ScanDirectory(
      folder, AString("*"), -1,
      [](const AFileInfo&, void* pContext) {
        ++*static_cast<int*>(pContext);
        return false;
      },
      &nVisits));
  EXPECT_EQ(nVisits, 1);

  // A folder that cannot be read is walked as empty.
  seen.clear();
  EXPECT_TRUE(
      ScanDirectory(AString(Path("missing").c_str()), AString("*"), 0, CollectVisit, &seen));
  EXPECT_TRUE(seen.empty());
}

TEST_F(DirListTest, CreateDirectories) {
  MakeDir("a");
  MakeFile("file");
  struct Case {
    const char* pszPath;
    bool bWant;
    bool bIsDirAfter;
  } const aCases[] = {
      {"a/b/c", true, true},   // creates a/b, then a/b/c
      {"a", true, true},       // exists already
      {"p/q/", true, true},    // trailing separator: the parents are made
      {"file", false, false},  // exists, but is no directory
      {"file/x", false, false} // a parent is no directory
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(CreateDirectories(AString(Path(c.pszPath).c_str())), c.bWant);
    std::string check = Path(c.pszPath);
    if (check.back() == '/')
      check.pop_back();
    AFileInfo info;
    EXPECT_EQ(GetFileInfo(AString(check.c_str()), &info) && info.IsDirectory(), c.bIsDirAfter);
  }
  AFileInfo info;
  ASSERT_TRUE(GetFileInfo(AString(Path("a/b").c_str()), &info));
  EXPECT_TRUE(info.IsDirectory());
}

TEST_F(DirListTest, ListWalksAndNodes) {
  MakeFile("f1", 1);
  MakeFile("f2", 2);
  AList files;
  files.Append(new AFileNode(AString(Path("f1").c_str())));
  files.Append(new AString("not an entry"));
  files.Append(new AFileNode(AString(Path("f2").c_str())));

  uint64_t nTotal = 0;
  EXPECT_TRUE(ForEachFileNode(
      files,
      [](const AFileNode& node, void* pContext) {
        *static_cast<uint64_t*>(pContext) += node.Info.size;
        return true;
      },
      &nTotal));
  EXPECT_EQ(nTotal, 3u);
  int nCalls = 0;
  EXPECT_FALSE(ForEachFileNode(
      files,
      [](const AFileNode&, void* pContext) {
        ++*static_cast<int*>(pContext);
        return false;
      },
      &nCalls));
  EXPECT_EQ(nCalls, 1);
  AList empty;
  EXPECT_TRUE(ForEachFileNode(empty, nullptr, nullptr));

  AList paths;
  paths.Append(new AString(Path("f1").c_str()));
  paths.Append(new AString(Path("gone").c_str()));
  paths.Append(new AString(Path("f2").c_str()));
  std::vector<std::string> seen;
  EXPECT_FALSE(ForEachPathInfo(paths, CollectVisit, &seen)) << "a missing path ends the walk";
  EXPECT_EQ(seen, (std::vector<std::string>{"f1"}));

  // A node made from a path that names nothing has no path, name or size.
  const AFileNode missing(AString(Path("gone").c_str()));
  EXPECT_EQ(missing.Info.path.nLength, 0);
  EXPECT_EQ(missing.Info.name.nLength, 0);
  EXPECT_EQ(missing.Info.size, 0u);
  EXPECT_EQ(missing.Info.attributes, 0u);
  EXPECT_TRUE(missing.IsType(AListNode::nTypeId));
  EXPECT_FALSE(missing.IsType(AString::nTypeId));
}

TEST_F(DirListTest, WorkingDirectory) {
  const AString cwd = GetWorkingDirectory();
  ASSERT_GT(cwd.nLength, 0);
  ASSERT_TRUE(SetWorkingDirectory(AString(root.c_str())));
  char szReal[4096];
  ASSERT_NE(realpath(root.c_str(), szReal), nullptr);
  EXPECT_STREQ(GetWorkingDirectory().pText, szReal);
  EXPECT_FALSE(SetWorkingDirectory(AString(Path("missing").c_str())));
  EXPECT_FALSE(SetWorkingDirectory(AString()));
  EXPECT_TRUE(SetWorkingDirectory(cwd));
}

} // namespace
