#include "lib/StdFile.h"
#include "lib/StdMemFile.h"
#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/lib/TestSupport.h"

namespace {

class StdFileTest : public ScratchFolderTest {
protected:
  // Names in the folder, to see that no temporary file is left behind.
  int EntryCount() const {
    int n = 0;
    DIR* pDir = opendir(sDir.c_str());
    while (dirent* pEntry = readdir(pDir)) {
      if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0)
        n++;
    }
    closedir(pDir);
    return n;
  }
};

TEST_F(StdFileTest, LinesKeepTheirLineFeed) {
  WriteFile("lines.txt", "one\r\ntwo\nlast");
  AStdFile File;
  ASSERT_TRUE(File.Open(Path("lines.txt").c_str(), "r"));
  char aLine[32];
  const char* apszWant[] = {"one\r\n", "two\n", "last"};
  for (const char* pszWant : apszWant) {
    SCOPED_TRACE(pszWant);
    ASSERT_NE(File.GetS(aLine, sizeof(aLine)), nullptr);
    EXPECT_STREQ(aLine, pszWant);
  }
  EXPECT_EQ(File.GetS(aLine, sizeof(aLine)), nullptr);
  EXPECT_NE(File.IsEOF(), 0);
  EXPECT_EQ(File.BytesAvailable(), -1); // at the end
}

TEST_F(StdFileTest, WriteSeekAndReadBack) {
  AStdFile File(Path("data.bin").c_str(), "w+b");
  ASSERT_TRUE(File.IsOpen());
  EXPECT_EQ(File.BytesAvailable(), INT_MAX);
  EXPECT_TRUE(File.WriteBE(uint32_t(0xA1B2C3D4)));
  EXPECT_EQ(File.Printf(" %d", 7), 2);
  EXPECT_EQ(File.PutC('!'), '!');
  EXPECT_EQ(File.Tell(), 7);
  File.Rewind();
  uint32_t nValue = 0;
  EXPECT_TRUE(File.ReadBE(nValue));
  EXPECT_EQ(nValue, 0xA1B2C3D4u);
  EXPECT_EQ(File.Seek(-1, 2), 0);
  EXPECT_EQ(File.GetC(), '!');
  EXPECT_EQ(File.GetC(), -1);
  EXPECT_EQ(File.IsError(), 0);
  EXPECT_EQ(File.Close(), 0);
  EXPECT_EQ(ReadFile("data.bin"), "\xA1\xB2\xC3\xD4 7!");
}

// Channel text never takes a decimal comma from the process locale.
TEST_F(StdFileTest, FormattedNumbersIgnoreLocale) {
  const std::string sOld = setlocale(LC_ALL, nullptr);
  if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  AStdFile File(Path("num.txt").c_str(), "w");
  EXPECT_GT(File.Printf("%.2f", 1.25), 0);
  File.Close();
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("w"));
  EXPECT_GT(Memory.Printf("%.1f", 2.5), 0);
  setlocale(LC_ALL, sOld.c_str());
  EXPECT_EQ(ReadFile("num.txt"), "1.25");
  EXPECT_EQ(Memory.GetText(), "2.5");
}

TEST_F(StdFileTest, PartialItemAtEndOfFileIsPutBack) {
  WriteFile("odd.bin", "abcdefghij");
  AStdFile File(Path("odd.bin").c_str(), "rb");
  char aBuffer[12];
  EXPECT_EQ(File.ReadItems(aBuffer, 4, 3, SWAP_NATIVE), 2);
  EXPECT_EQ(File.Tell(), 8);
  EXPECT_EQ(File.ReadBytes(aBuffer, 4), 2);
}

TEST_F(StdFileTest, OpenAttachAndClose) {
  WriteFile("a.txt", "a");
  AStdFile File;
  EXPECT_FALSE(File.Open(Path("missing.txt").c_str(), "r"));
  EXPECT_FALSE(File.IsOpen());
  ASSERT_TRUE(File.Open(Path("a.txt").c_str(), "r"));
  FILE* pFirst = File.GetFile();
  EXPECT_FALSE(File.Open(Path("a.txt").c_str(), "r")); // keeps its stream
  EXPECT_EQ(File.GetFile(), pFirst);
  EXPECT_FALSE(File.Attach(stdin));
  EXPECT_EQ(File.Close(), 0);
  EXPECT_EQ(File.Close(), 0); // nothing open

  // A borrowed stream stays open when the channel closes.
  FILE* pStream = tmpfile();
  ASSERT_NE(pStream, nullptr);
  {
    AStdFile Borrowed(pStream);
    EXPECT_TRUE(Borrowed.IsOpen());
    EXPECT_GE(Borrowed.PutS("kept"), 0);
    EXPECT_EQ(Borrowed.Close(), 0);
    EXPECT_FALSE(File.Attach(nullptr));
  }
  EXPECT_GE(fputs("!", pStream), 0);
  rewind(pStream);
  char aBuffer[8] = {};
  EXPECT_EQ(fread(aBuffer, 1, sizeof(aBuffer), pStream), 5u);
  EXPECT_STREQ(aBuffer, "kept!");
  fclose(pStream);
}

TEST_F(StdFileTest, ClosedFileFails) {
  AStdFile File;
  char aBuffer[4] = {};
  EXPECT_EQ(File.BytesAvailable(), -1);
  EXPECT_EQ(File.ReadRaw(aBuffer, 4), -1);
  EXPECT_EQ(File.WriteRaw(aBuffer, 4), -1);
  EXPECT_EQ(File.GetS(aBuffer, 4), nullptr);
  EXPECT_EQ(File.Printf("x"), -1);
  EXPECT_EQ(File.Tell(), -1);
  EXPECT_EQ(File.Seek(0, 0), -1);
  EXPECT_EQ(File.Flush(), -1);
  EXPECT_EQ(File.IsEOF(), -1);
  EXPECT_EQ(File.IsError(), -1);
  EXPECT_EQ(File.SetBinary(true), -1);
  File.Rewind();
}

TEST_F(StdFileTest, StandardStreams) {
  EXPECT_EQ(StdoutFile().BytesAvailable(), 0);
  EXPECT_EQ(StderrFile2().BytesAvailable(), 0);
  EXPECT_EQ(StdinFile().GetFile(), stdin);
  EXPECT_EQ(StdoutFile2().GetFile(), stdout);
  EXPECT_EQ(StderrFile().SetBinary(true), 0);
}

TEST_F(StdFileTest, FileExists) {
  WriteFile("here.png", "x");
  EXPECT_TRUE(FileExists(Path("here.png").c_str()));
  EXPECT_FALSE(FileExists(Path("gone.png").c_str()));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(StdFileTest, WriteFileSafelyReplacesWhole) {
  WriteFile("settings.conf", "old contents that are longer");
  chmod(Path("settings.conf").c_str(), 0640);
  ASSERT_TRUE(WriteFileSafely(Path("settings.conf").c_str(), "new", 3));
  EXPECT_EQ(ReadFile("settings.conf"), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("settings.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(EntryCount(), 1);

  // Through a symbolic link: the link stays, its file gets the text.
  ASSERT_EQ(symlink(Path("settings.conf").c_str(), Path("link.conf").c_str()), 0);
  ASSERT_TRUE(WriteFileSafely(Path("link.conf").c_str(), "via link", 8));
  EXPECT_EQ(ReadFile("settings.conf"), "via link");
  ASSERT_EQ(lstat(Path("link.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(StdFileTest, WriteFileSafelyFailureLeavesNothing) {
  EXPECT_FALSE(WriteFileSafely(Path("no/such/folder.txt").c_str(), "x", 1));
  EXPECT_FALSE(WriteFileSafely("", "x", 1));
  // A device is written in place, never replaced by a regular file.
  EXPECT_FALSE(WriteFileSafely("/dev/full", "x", 1));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(EntryCount(), 0);
}

TEST(StdDev, TranslatesOpenFlags) {
  struct Case {
    int nFlags;
    int nWant;
  } const aCases[] = {
      {AStdDev::OpenReadOnly, O_RDONLY},
      {AStdDev::OpenWriteOnly, O_WRONLY},
      {AStdDev::OpenReadWrite | AStdDev::OpenCreate | AStdDev::OpenTruncate,
       O_RDWR | O_CREAT | O_TRUNC},
      {AStdDev::OpenWriteOnly | AStdDev::OpenAppend, O_WRONLY | O_APPEND},
      {AStdDev::OpenWriteOnly | AStdDev::OpenCreate | AStdDev::OpenExclusive,
       O_WRONLY | O_CREAT | O_EXCL},
      {0x8000 | 0x4000, O_RDONLY}, // text / binary marks mean nothing here
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nFlags);
    EXPECT_EQ(AStdDev::TranslateFlags(c.nFlags) & ~(O_CLOEXEC | O_NOCTTY), c.nWant);
  }
}

TEST_F(StdFileTest, DescriptorChannel) {
  const std::string sPath = Path("dev.bin");
  AStdDev Dev;
  EXPECT_FALSE(Dev.Open(sPath.c_str(), AStdDev::OpenReadOnly)); // no such file
  ASSERT_TRUE(Dev.Open(sPath.c_str(), AStdDev::OpenReadWrite | AStdDev::OpenCreate));
  EXPECT_FALSE(Dev.Open(sPath.c_str(), AStdDev::OpenReadOnly)); // already open
  EXPECT_TRUE(Dev.WriteLE(uint16_t(0x4241)));
  EXPECT_EQ(Dev.Printf("%s", "CD"), 2);
  EXPECT_EQ(Dev.Flush(), 0);
  EXPECT_EQ(Dev.Close(), 0);
  EXPECT_EQ(ReadFile("dev.bin"), "ABCD");

  ASSERT_TRUE(Dev.Open(sPath.c_str(), AStdDev::OpenWriteOnly | AStdDev::OpenAppend));
  EXPECT_EQ(Dev.PutS("E"), 1);
  Dev.Close();
  ASSERT_TRUE(Dev.Open(sPath.c_str(), AStdDev::OpenReadOnly));
  char aLine[8];
  ASSERT_NE(Dev.GetS(aLine, sizeof(aLine)), nullptr);
  EXPECT_STREQ(aLine, "ABCDE");
  EXPECT_EQ(Dev.ReadRaw(aLine, 1), 0); // the end
  Dev.Close();
  EXPECT_EQ(Dev.ReadRaw(aLine, 1), -1);
  EXPECT_EQ(Dev.WriteRaw(aLine, 1), -1);
  EXPECT_EQ(Dev.Flush(), -1);
}

TEST_F(StdFileTest, DescriptorOnAPipeIsNotCommitted) {
  // A fifo has nothing to commit: Flush answers 0 rather than failing.
  const std::string sPath = Path("fifo");
  ASSERT_EQ(mkfifo(sPath.c_str(), 0600), 0);
  AStdDev Reader, Writer;
  ASSERT_TRUE(Reader.Open(sPath.c_str(), AStdDev::OpenReadWrite));
  ASSERT_TRUE(Writer.Open(sPath.c_str(), AStdDev::OpenWriteOnly));
  EXPECT_EQ(Writer.PutS("ping"), 4);
  EXPECT_EQ(Writer.Flush(), 0);
  char aBuffer[8] = {};
  EXPECT_EQ(Reader.ReadRaw(aBuffer, sizeof(aBuffer)), 4);
  EXPECT_STREQ(aBuffer, "ping");
}

TEST(StdFileTypes, IdsOfEachChannel) {
  AStdFile File;
  AStdDev Dev;
  EXPECT_TRUE(File.IsType(AStdFile::nTypeId));
  EXPECT_TRUE(File.IsType(AStdData::nTypeId));
  EXPECT_TRUE(File.IsType(ANodeType::nTypeId));
  EXPECT_FALSE(File.IsType(AStdDev::nTypeId));
  EXPECT_TRUE(Dev.IsType(AStdDev::nTypeId));
  EXPECT_TRUE(Dev.IsType(AStdData::nTypeId));
  EXPECT_FALSE(Dev.IsType(AStdFile::nTypeId));
  EXPECT_EQ(NodeCast<AStdFile>(static_cast<ANodeType*>(&File)), &File);
  EXPECT_EQ(NodeCast<AStdFile>(static_cast<ANodeType*>(&Dev)), nullptr);
}

} // namespace
