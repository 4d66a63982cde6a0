#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "lib/StdFile.h"
#include "lib/StdMemFile.h"

#include "tests/lib/TestSupport.h"

namespace {

class StringFileTest : public ScratchFolderTest {};

TEST_F(StringFileTest, LoadFile) {
  WriteFile("empty.txt", "");
  WriteFile("text.txt", "line 1\r\nline 2\n");
  WriteFile("nul.bin", std::string("ab\0cd", 5));
  struct Case {
    const char* pszFile;
    bool bAppend;
    bool bWant;
    const char* pszWant;
  } const aCases[] = {
      {"empty.txt", false, true, ""},    // empties the string
      {"empty.txt", true, true, "kept"}, // keeps it
      {"missing.txt", false, false, "kept"},
      {"text.txt", false, true, "line 1\r\nline 2\n"},
      {"text.txt", true, true, "keptline 1\r\nline 2\n"},
      {"nul.bin", false, true, "ab"}, // up to the NUL only
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszFile) + (c.bAppend ? " append" : ""));
    AString Text("kept");
    EXPECT_EQ(Text.LoadFile(Path(c.pszFile).c_str(), c.bAppend), c.bWant);
    EXPECT_EQ(Text, c.pszWant);
  }
  EXPECT_EQ(AString::FromFile(Path("text.txt").c_str()), "line 1\r\nline 2\n");
  EXPECT_EQ(AString::FromFile(Path("missing.txt").c_str()).nLength, 0);
}

TEST_F(StringFileTest, LoadFileOfUnknownSize) {
  // Files under /proc tell no size; their contents still load.
  AString Text;
  ASSERT_TRUE(Text.LoadFile("/proc/self/status"));
  EXPECT_EQ(Text.Left(5), "Name:");

  std::string sBig(200000, 'q');
  sBig[123456] = 'Z';
  WriteFile("big.txt", sBig);
  ASSERT_TRUE(Text.LoadFile(Path("big.txt").c_str()));
  EXPECT_EQ(Text.nLength, 200000);
  EXPECT_EQ(Text.pText[123456], 'Z');
}

TEST_F(StringFileTest, SaveToFileWritesEveryByte) {
  // Longer than any formatting block: written whole.
  std::string sLong(100000, 'x');
  sLong.back() = 'E';
  const AString Long(sLong.c_str());
  ASSERT_TRUE(Long.SaveToFile(Path("long.txt").c_str(), "w"));
  EXPECT_EQ(ReadFile("long.txt"), sLong);

  ASSERT_TRUE(AString("short").SaveToFile(Path("long.txt").c_str(), "wb"));
  EXPECT_EQ(ReadFile("long.txt"), "short");
  ASSERT_TRUE(AString(" more").SaveToFile(Path("long.txt").c_str(), "a"));
  EXPECT_EQ(ReadFile("long.txt"), "short more");
  ASSERT_TRUE(AString().SaveToFile(Path("empty.txt").c_str(), "w"));
  EXPECT_EQ(ReadFile("empty.txt"), "");
}

TEST_F(StringFileTest, SaveToFileReportsFailure) {
  WriteFile("keep.txt", "old");
  struct Case {
    std::string sPath;
    const char* pszMode;
  } const aCases[] = {
      {Path("no/such/file.txt"), "w"},
      {"/dev/full", "w"}, // the device fills up: nothing is replaced
      {"/dev/full", "a"}, // the error only shows when the file is closed
      {Path("keep.txt"), "wx"},
      {Path("keep.txt"), "z"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sPath + " " + c.pszMode);
    EXPECT_FALSE(AString("text").SaveToFile(c.sPath.c_str(), c.pszMode));
  }
  EXPECT_EQ(ReadFile("keep.txt"), "old");
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(StringChannelOutput, WriteToAndWriteLine) {
  std::string sLong(40000, 'y'); // past the formatter's block
  struct Case {
    const char* pszName;
    std::string sText;
    bool bLine;
    std::string sWant;
  } const aCases[] = {
      {"to", "abc", false, std::string("abc\0", 4)},
      {"line", "abc", true, "abc\n"},
      {"empty to", "", false, std::string("\0", 1)},
      {"long to", sLong, false, sLong + std::string("\0", 1)},
      {"long line", sLong, true, sLong + "\n"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const AString Text(c.sText.c_str());
    AStdMemFile Memory;
    ASSERT_TRUE(Memory.Open("w"));
    EXPECT_TRUE(c.bLine ? Text.WriteLine(Memory) : Text.WriteTo(Memory));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Memory.GetData()), Memory.GetLength()),
              c.sWant);

    FILE* pStream = tmpfile();
    ASSERT_NE(pStream, nullptr);
    EXPECT_TRUE(c.bLine ? Text.WriteLine(pStream) : Text.WriteTo(pStream));
    EXPECT_EQ(ftell(pStream), static_cast<long>(c.sWant.size()));
    fclose(pStream);
  }
}

TEST(StringChannelOutput, RefusingChannelFails) {
  AStdMemFile View;
  ASSERT_TRUE(View.Open("r", "x", 1)); // refuses writes
  EXPECT_FALSE(AString("abc").WriteTo(View));
  EXPECT_FALSE(AString("abc").WriteLine(View));
  AStdMemFile Closed;
  EXPECT_FALSE(AString("").WriteTo(Closed));
  EXPECT_FALSE(AString("abc").WriteTo(static_cast<FILE*>(nullptr)));
  EXPECT_FALSE(AString("abc").WriteLine(static_cast<FILE*>(nullptr)));
}

} // namespace
