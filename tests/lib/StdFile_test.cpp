/*
 * Checks the stdio channel, the descriptor channel and the whole-file helpers against real files,
 * fifos, pipes and pseudo-terminals, covering return values, positions and what is left on disk.
 * Tests on files work in the fixture's scratch folder: they prepare contents by plain means, act
 * through the channel, then read the file back independently. The second half deals with outside
 * input: peers that send nothing or have gone away, saves killed half way, and paths that are not
 * regular files. There an alarm turns an endless wait into a failure, and captured stderr shows
 * how often a problem was reported. Where two ends are needed the order of opening matters,
 * because a fifo's writer is refused while there is no reader.
 */
#include "lib/StdFile.h"
#include "lib/SettingsFile.h"
#include "lib/StdMemFile.h"
#include "lib/StdUri.h"
#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <string>
#include <vector>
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
      // The two entries that stand in each directory are skipped, so an empty folder counts as 0.
      if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0)
        n++;
    }
    closedir(pDir);
    return n;
  }
};

// The last line has no line feed and must still be returned as a line. Null comes on the call
// after it, once there are no bytes left.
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
  // For an open stream that is not at its end the answer is INT_MAX, not a byte count; compare the
  // -1 at the end of a file.
  EXPECT_EQ(File.BytesAvailable(), INT_MAX);
  EXPECT_TRUE(File.WriteBE(uint32_t(0xA1B2C3D4)));
  EXPECT_EQ(File.Printf(" %d", 7), 2);
  EXPECT_EQ(File.PutC('!'), '!');
  // 4 bytes of the integer, 2 of " 7" and 1 of "!" make 7.
  EXPECT_EQ(File.Tell(), 7);
  // A stream opened for update needs a reposition between writing and reading, so the read may not
  // simply follow the PutC.
  File.Rewind();
  uint32_t nValue = 0;
  EXPECT_TRUE(File.ReadBE(nValue));
  EXPECT_EQ(nValue, 0xA1B2C3D4u);
  // Whence 2 counts from the end, so -1 lands on offset 6, the "!". The next read meets the end,
  // which must not count as a stream error.
  EXPECT_EQ(File.Seek(-1, 2), 0);
  EXPECT_EQ(File.GetC(), '!');
  EXPECT_EQ(File.GetC(), -1);
  EXPECT_EQ(File.IsError(), 0);
  EXPECT_EQ(File.Close(), 0);
  // Checks the byte order on disk without ReadBE, which could hide a matching mistake in WriteBE.
  // The space after \xD4 also ends the hex escape; a digit directly after it would be taken into
  // the number.
  EXPECT_EQ(ReadFile("data.bin"), "\xA1\xB2\xC3\xD4 7!");
}

// Channel text never takes a decimal comma from the process locale.
TEST_F(StdFileTest, FormattedNumbersIgnoreLocale) {
  // Copied at once, because the string setlocale returns may be overwritten by the next call to
  // it.
  const std::string sOld = setlocale(LC_ALL, nullptr);
  // A null result leaves the locale unchanged, so skipping here needs no restore.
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
  // 10 bytes hold two whole items of 4. The 2 bytes left over are given back, so the position is 8
  // rather than 10, and the byte read below still finds them.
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
  // Refused because the channel already has a stream; attaching over it would lose the one it must
  // close.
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
    // File is closed by now, so this refusal is due to the null pointer and not to a stream
    // already held.
    EXPECT_FALSE(File.Attach(nullptr));
  }
  // Comes after both Close and the destructor of Borrowed, so it shows that neither closed the
  // stream.
  EXPECT_GE(fputs("!", pStream), 0);
  rewind(pStream);
  // Zero-filled, so the 5 bytes read are followed by a terminator for the string comparison.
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
  // Returns nothing to check; the call just has to come back when no stream is open.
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
  // The mode is set to something a freshly created temporary file would hardly have, so the check
  // below shows that the replacement takes over the old file's permissions.
  chmod(Path("settings.conf").c_str(), 0640);
  ASSERT_TRUE(WriteFileSafely(Path("settings.conf").c_str(), "new", 3));
  EXPECT_EQ(ReadFile("settings.conf"), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("settings.conf").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(EntryCount(), 1);

  // Through a symbolic link: the link stays, its file gets the text.
  ASSERT_EQ(symlink(Path("settings.conf").c_str(), Path("link.conf").c_str()), 0);
  ASSERT_TRUE(WriteFileSafely(Path("link.conf").c_str(), "via link", 8));
  EXPECT_EQ(ReadFile("settings.conf"), "via link");
  // lstat looks at the link itself; stat would follow it and report the regular file even if the
  // link were intact.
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
    // Close-on-exec and no-controlling-terminal are masked out, so the translation may add them
    // without upsetting the table.
    EXPECT_EQ(AStdDev::TranslateFlags(c.nFlags) & ~(O_CLOEXEC | O_NOCTTY), c.nWant);
  }
}

TEST_F(StdFileTest, DescriptorChannel) {
  const std::string sPath = Path("dev.bin");
  AStdDev Dev;
  EXPECT_FALSE(Dev.Open(sPath.c_str(), AStdDev::OpenReadOnly)); // no such file
  ASSERT_TRUE(Dev.Open(sPath.c_str(), AStdDev::OpenReadWrite | AStdDev::OpenCreate));
  EXPECT_FALSE(Dev.Open(sPath.c_str(), AStdDev::OpenReadOnly)); // already open
  // Little-endian puts the low byte 0x41 first, giving "AB" in the file; "CD" follows it.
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
  // 0 means open but at the end, while the same read after Close gives -1. Callers can tell the
  // two apart.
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
  // Opening for both directions makes this end count as a reader, so it has to come before the
  // writer's open, which would fail without one.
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
  // The casts to the base type hide the static type, so NodeCast has to decide by the object's own
  // type id.
  EXPECT_EQ(NodeCast<AStdFile>(static_cast<ANodeType*>(&File)), &File);
  EXPECT_EQ(NodeCast<AStdFile>(static_cast<ANodeType*>(&Dev)), nullptr);
}

} // namespace

// ---------------------------------------------------------- outside input

namespace {

// Turns a channel operation that waits for ever into a failed test: the alarm ends the test
// program after 10 s instead of letting it hang.
struct HangGuard {
  // The default action of SIGALRM ends the process, so no handler is needed.
  HangGuard() { alarm(10); }
  // Cancels the pending alarm, also when an ASSERT leaves the test early; otherwise it would
  // strike a later test.
  ~HangGuard() { alarm(0); }
};

// The lines of the diagnostics that contain pszText.
int CountLines(const std::string& sLog, const char* pszText) {
  int n = 0;
  // Counts occurrences, not lines, so the result equals the number of lines as long as the text
  // appears once in each.
  for (size_t p = sLog.find(pszText); p != std::string::npos; p = sLog.find(pszText, p + 1))
    n++;
  return n;
}

} // namespace

class StdDevPty : public PtyPairTest {};

TEST_F(StdDevPty, IdleTerminalNeverWaitsAndTellsWhatIsQueued) {
  HangGuard Guard;
  termios Raw{};
  ASSERT_EQ(tcgetattr(nSlave, &Raw), 0);
  // In line mode the terminal would hold "abcde" back until a line feed, which never comes, and
  // the count would stay 0.
  cfmakeraw(&Raw);
  ASSERT_EQ(tcsetattr(nSlave, TCSANOW, &Raw), 0);
  AStdDev Dev;
  ASSERT_TRUE(Dev.Open(sPath.c_str(), AStdDev::OpenReadWrite));
  char aBuffer[16] = {};
  EXPECT_EQ(Dev.ReadRaw(aBuffer, sizeof(aBuffer)), 0); // nothing came: no wait
  EXPECT_EQ(Dev.BytesAvailable(), 0);
  ASSERT_EQ(write(nMaster, "abcde", 5), 5);
  // The bytes may take a moment to cross the terminal, hence the polling. Its 5 s limit lies below
  // the guard's 10 s, so lost bytes show up as a failed check instead of a killed program.
  const uint64_t nDeadline = GetMonotonicMs() + 5000;
  while (Dev.BytesAvailable() < 5 && GetMonotonicMs() < nDeadline)
    usleep(1000);
  EXPECT_EQ(Dev.BytesAvailable(), 5);
  EXPECT_EQ(Dev.ReadRaw(aBuffer, sizeof(aBuffer)), 5);
  EXPECT_STREQ(aBuffer, "abcde");
  EXPECT_EQ(Dev.BytesAvailable(), 0);
}

TEST_F(StdFileTest, FifoNeverWaits) {
  HangGuard Guard;
  const std::string sFifo = Path("fifo");
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  // Without a writer the open returns at once, and so does a read.
  AStdDev Reader;
  ASSERT_TRUE(Reader.Open(sFifo.c_str(), AStdDev::OpenReadOnly));
  char aBuffer[8] = {};
  EXPECT_EQ(Reader.ReadRaw(aBuffer, sizeof(aBuffer)), 0);
  EXPECT_EQ(Reader.BytesAvailable(), 0);
  int16_t nItem = 0;
  EXPECT_FALSE(Reader.ReadLE(nItem));

  // Without a reader an open for writing fails at once.
  Reader.Close();
  AStdDev Writer;
  EXPECT_FALSE(Writer.Open(sFifo.c_str(), AStdDev::OpenWriteOnly));
  // Relies on Open leaving errno as the failed system call set it.
  EXPECT_EQ(errno, ENXIO);

  // A full pipe takes nothing more, and says so with 0.
  ASSERT_TRUE(Reader.Open(sFifo.c_str(), AStdDev::OpenReadOnly));
  ASSERT_TRUE(Writer.Open(sFifo.c_str(), AStdDev::OpenWriteOnly));
  const std::string sBlock(65536, 'x');
  int nLast = 1;
  int nTotal = 0;
  // Ends at the first write that takes nothing or fails. The bound of 64 blocks, 4 MiB in all,
  // stops the loop if the pipe should keep accepting.
  for (int i = 0; i < 64 && nLast > 0; i++) {
    nLast = Writer.WriteRaw(sBlock.data(), uint32_t(sBlock.size()));
    nTotal += nLast > 0 ? nLast : 0;
  }
  EXPECT_EQ(nLast, 0);
  EXPECT_GT(nTotal, 0);
  // A block may be taken in part, so this also proves that the returned counts match what is
  // really queued.
  EXPECT_EQ(Reader.BytesAvailable(), nTotal);
}

TEST_F(StdFileTest, WriteToAGoneReaderFailsOnceSaid) {
  // The test program, like the program, ignores the signal that would end it.
  struct sigaction Action {};
  // With no new action given, sigaction just reports the current one. Under the default action the
  // write below would end the test program instead of returning -1.
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &Action), 0);
  EXPECT_EQ(Action.sa_handler, SIG_IGN);

  const std::string sFifo = Path("fifo");
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  // Opened without waiting, since there is no writer yet; it exists so that the writer's open
  // succeeds.
  const int nReader = open(sFifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(nReader, 0);
  AStdDev Writer;
  ASSERT_TRUE(Writer.Open(sFifo.c_str(), AStdDev::OpenWriteOnly));
  close(nReader);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Writer.WriteRaw("ab", 2), -1);
  EXPECT_EQ(Writer.PutS("cd"), -1);
  const std::string sLog = testing::internal::GetCapturedStderr();
  // Two writes failed, but the loss of the reader is reported once.
  EXPECT_EQ(CountLines(sLog, "reader"), 1) << sLog;
}

TEST(StdFileStreams, StandardOutputToAGoneReaderFailsOnceSaid) {
  int aPipe[2];
  ASSERT_EQ(pipe(aPipe), 0);
  close(aPipe[0]);
  // Text still buffered for the real standard output must go out before descriptor 1 is switched
  // to the pipe.
  fflush(stdout);
  const int nSaved = dup(1);
  ASSERT_GE(nSaved, 0);
  ASSERT_EQ(dup2(aPipe[1], 1), 1);
  close(aPipe[1]);

  AStdUri Uri;
  // The result is kept and asserted later: an ASSERT returning here would leave descriptor 1 on
  // the dead pipe.
  const bool bOpened = Uri.Open("file://stdout", true);
  testing::internal::CaptureStderr();
  const std::string sBlock(65536, 'x');
  const int nWritten = Uri.WriteRaw(sBlock.data(), uint32_t(sBlock.size()));
  const int nFlushed = Uri.Flush();
  const std::string sLog = testing::internal::GetCapturedStderr();
  Uri.Close();

  // Standard output back as it was, before anything is reported.
  clearerr(stdout);
  dup2(nSaved, 1);
  close(nSaved);
  ASSERT_TRUE(bOpened);
  // Buffering decides whether the failure shows in the write or at the flush, so either one will
  // do.
  EXPECT_TRUE(nWritten == -1 || nFlushed == -1) << nWritten << " " << nFlushed;
  EXPECT_EQ(CountLines(sLog, "reader"), 1) << sLog;
}

namespace {

// The names in sDir that begin with the name of the file they replace, and are not it.
int TempsBeside(const std::string& sDir, const char* pszName) {
  int n = 0;
  const size_t nName = strlen(pszName);
  DIR* pDir = opendir(sDir.c_str());
  while (dirent* pEntry = readdir(pDir)) {
    // A match on the first nName characters guarantees that index nName exists. For "s.conf" the
    // character there is 0 and the file itself is not counted; for "s.conf.tmp-x" it is "." and
    // the name counts.
    if (strncmp(pEntry->d_name, pszName, nName) == 0 && pEntry->d_name[nName] != 0)
      n++;
  }
  closedir(pDir);
  return n;
}

} // namespace

TEST_F(StdFileTest, SavesKilledHalfWayLeaveAtMostOneTemporaryFile) {
  const std::string sTarget = Path("s.conf");
  // 1 MiB makes a save long enough for the kills to land inside it.
  const std::string sText(1 << 20, 'k');
  ASSERT_TRUE(WriteFileSafely(sTarget.c_str(), sText.data(), sText.size()));
  for (int nKill = 0; nKill < 30; nKill++) {
    SCOPED_TRACE(nKill);
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
      // The child never leaves this loop, so it cannot run on into the rest of the test.
      for (;;)
        WriteFileSafely(sTarget.c_str(), sText.data(), sText.size());
    }
    // Spreads the kill over 1000 to 7999 microseconds: round 0 waits 1000, round 8 waits 1000 +
    // 7976 % 7000 = 1976.
    usleep(static_cast<useconds_t>(1000 + 997 * nKill % 7000));
    kill(nChild, SIGKILL);
    int nStatus = 0;
    ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
    // The limit stays 1 however many rounds have passed, so a save has to clear away what an
    // earlier killed one left.
    EXPECT_LE(TempsBeside(sDir, "s.conf"), 1);
    EXPECT_EQ(ReadFile("s.conf").size(), sText.size()); // the file itself stays whole
  }
  ASSERT_TRUE(WriteFileSafely(sTarget.c_str(), "new", 3));
  EXPECT_EQ(TempsBeside(sDir, "s.conf"), 0);
  EXPECT_EQ(ReadFile("s.conf"), "new");
}

// Two processes saving one file at once (two windows sharing a settings file): each save's
// clean-up must leave the other's file, finished or not, alone, so every save succeeds.
TEST_F(StdFileTest, SavesFromTwoProcessesAtOnceAllSucceed) {
  const std::string sTarget = Path("s.conf");
  const auto SaveMany = [&] {
    int nFailed = 0;
    for (int i = 0; i < 3000; i++)
      nFailed += WriteFileSafely(sTarget.c_str(), "abc\n", 4) ? 0 : 1;
    return nFailed;
  };
  const pid_t nChild = fork();
  ASSERT_GE(nChild, 0);
  if (nChild == 0)
    _exit(SaveMany() == 0 ? 0 : 1);
  // An EXPECT, so that the child is waited for even when saves failed here.
  EXPECT_EQ(SaveMany(), 0);
  int nStatus = 0;
  ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "the other process failed";
  EXPECT_EQ(ReadFile("s.conf"), "abc\n");
}

TEST_F(StdFileTest, ASaveLeavesTheFilesOfOthersAlone) {
  // A save in progress elsewhere holds its temporary file locked; names of other shapes are
  // not temporary files at all.
  WriteFile("s.conf.tmp-Live00", "live");
  WriteFile("s.conf.backup", "mine");
  WriteFile("s.conf.tmp-Gone00", "stale");
  const int nLive = open(Path("s.conf.tmp-Live00").c_str(), O_RDONLY);
  ASSERT_GE(nLive, 0);
  // An flock lock belongs to the open file, not to the process, so the save's own open of this
  // file meets the lock as if another program held it.
  ASSERT_EQ(flock(nLive, LOCK_EX), 0);
  ASSERT_TRUE(WriteFileSafely(Path("s.conf").c_str(), "x", 1));
  // Closing drops the lock, so it must wait until the save is over.
  close(nLive);
  EXPECT_EQ(ReadFile("s.conf.tmp-Live00"), "live");
  EXPECT_EQ(ReadFile("s.conf.backup"), "mine");
  EXPECT_FALSE(PathExists(Path("s.conf.tmp-Gone00")));
}

// Every byte, NUL bytes too, up to the limit; past it the read fails.
TEST_F(StdFileTest, ReadRegularFileTakesEveryByteUpToItsLimit) {
  // The explicit length keeps the NUL inside: 3 + 1 + 3 + 2 + 3 = 12 bytes.
  const std::string sBytes("one\0two\r\nend", 12);
  WriteFile("bytes.bin", sBytes);
  // Starts filled, to show that a read replaces the contents rather than appending to them.
  std::vector<unsigned char> Bytes{1, 2, 3};
  EXPECT_EQ(ReadRegularFile(Path("bytes.bin").c_str(), Bytes), WholeFileRead::Read);
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), sBytes);
  EXPECT_EQ(ReadRegularFile(Path("bytes.bin").c_str(), Bytes, 12), WholeFileRead::Read);
  // The limit is inclusive: 12 bytes pass at 12 and fail at 11, with no shortened result passed
  // off as success.
  EXPECT_EQ(ReadRegularFile(Path("bytes.bin").c_str(), Bytes, 11), WholeFileRead::Failed);
  EXPECT_EQ(ReadRegularFile(Path("missing.bin").c_str(), Bytes), WholeFileRead::NotOpened);
  EXPECT_TRUE(Bytes.empty());
}

TEST_F(StdFileTest, WholeFilesRefuseWhatIsNotARegularFile) {
  HangGuard Guard;
  const std::string sFifo = Path("fifo");
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  struct Case {
    const char* pszWhat;
    // Each function returns true if the operation got through, so one EXPECT_FALSE serves the
    // whole table.
    std::function<bool()> Run;
  } const aCases[] = {
      {"load",
       [&] {
         AString Text("kept");
         return Text.LoadFile(sFifo.c_str());
       }},
      {"save", [&] { return AString("x").SaveToFile(sFifo.c_str(), "w"); }},
      {"append", [&] { return AString("x").SaveToFile(sFifo.c_str(), "a"); }},
      {"folder",
       [&] {
         AString Text;
         return Text.LoadFile(sDir.c_str());
       }},
      {"bytes",
       [&] {
         std::vector<unsigned char> Bytes;
         return ReadRegularFile(sFifo.c_str(), Bytes) != WholeFileRead::NotOpened;
       }},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.Run());
    const std::string sLog = testing::internal::GetCapturedStderr();
    const std::string sPath = strcmp(c.pszWhat, "folder") == 0 ? sDir : sFifo;
    // The quotes around the path keep the folder's name from matching inside a longer path below
    // it.
    EXPECT_EQ(CountLines(sLog, ("'" + sPath + "'").c_str()), 1) << sLog;
  }
  // The settings store reads and writes through the same doors.
  const std::string sStore = Path("store.conf");
  ASSERT_EQ(mkfifo(sStore.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  {
    SettingsFile Store(AString(sDir.c_str()), "store", 0);
    Store.Set(AString("key"), AString("value"));
    EXPECT_FALSE(Store.Save());
  }
  const std::string sLog = testing::internal::GetCapturedStderr();
  // One line for the load and one for each save the store tried; each names the file.
  EXPECT_EQ(CountLines(sLog, "Not reading"), 1) << sLog;
  EXPECT_GE(CountLines(sLog, "not saved"), 1) << sLog;
  // As many mentions of the path as line feeds means that no line leaves the file unnamed.
  EXPECT_EQ(CountLines(sLog, sStore.c_str()), CountLines(sLog, "\n")) << sLog;
  // Both fifos must still be fifos: a refused save may not have put a regular file in their place.
  for (const std::string& sPath : {sFifo, sStore}) {
    struct stat st;
    ASSERT_EQ(stat(sPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}
