#include "lib/StdUri.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/SocketSet.h"
#include "lib/StdFile.h"
#include "lib/StdMemFile.h"
#include "lib/StdSerial.h"
#include "lib/StdSocket.h"
#include "lib/strsup.h"

#include "tests/lib/TestSupport.h"

namespace {

class StdUriFiles : public ScratchFolderTest {};

TEST(StdUriSplit, SchemeAndRest) {
  struct Case {
    const char* pszUri;
    const char* pszScheme;
    const char* pszRest;
  } const aCases[] = {
      {"tcp://10.0.0.5:10001", "tcp", "10.0.0.5:10001"},
      {"SERIAL://com1:BAUD4800", "serial", "com1:BAUD4800"}, // scheme lower-cased
      {"C:\\data\\log.txt", "", "C:\\data\\log.txt"},        // a drive colon is no scheme
      {"mem://", "mem", ""},
      {"a://b://c", "a", "b://c"}, // the first "://" splits
      {"", "", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszUri);
    AString Scheme("x"), Rest("y");
    AStdUri::SplitUri(c.pszUri, Scheme, Rest);
    EXPECT_STREQ(Scheme.pText, c.pszScheme);
    EXPECT_STREQ(Rest.pText, c.pszRest);
  }
}

TEST(StdUriOptions, OwnThenGlobalThenDefault) {
  AStdUri Uri;
  EXPECT_EQ(Uri.GetOption("qmtestoption", 7), 7);
  ASSERT_TRUE(g_GlobalOptions.Insert("qmtestoption", 20));
  EXPECT_EQ(Uri.GetOption("qmtestoption", 7), 20);
  Uri.SetOption("qmtestoption", 0); // a stored 0 still counts
  EXPECT_EQ(Uri.GetOption("qmtestoption", 7), 0);
  Uri.SetOption("qmtestoption", -3);
  EXPECT_EQ(Uri.GetOption("qmtestoption", 7), -3);
  EXPECT_EQ(Uri.GetOption("QMTESTOPTION", 7), 7); // keys keep their letter case
  g_GlobalOptions.Remove("qmtestoption");
}

bool MemHandler(AStdUri*, const char* pszScheme, const char* pszRest, AStdData*& pDelegate,
                void* pContext) {
  *static_cast<std::string*>(pContext) = std::string(pszScheme) + "|" + pszRest;
  AStdMemFile* pMem = new AStdMemFile;
  pMem->Open("w");
  pDelegate = pMem;
  return true;
}

bool PassHandler(AStdUri*, const char*, const char*, AStdData*&, void* pContext) {
  ++*static_cast<int*>(pContext);
  return false;
}

TEST(StdUriSchemes, HandlersComeFirst) {
  std::string sSeen;
  int nPassed = 0;
  AStdUri Uri;
  EXPECT_FALSE(Uri.Open("qmtest://anything")); // neither registered nor built in
  EXPECT_FALSE(Uri.UnregisterScheme("qmtest"));

  ASSERT_TRUE(AStdUri::RegisterGlobalScheme("qmtest", MemHandler, &sSeen));
  ASSERT_TRUE(Uri.Open("QMTEST://some/where"));
  EXPECT_EQ(sSeen, "qmtest|some/where");
  EXPECT_TRUE(Uri.GetDelegate()->IsType(AStdMemFile::nTypeId));
  Uri.Close();

  // The object's own handler is asked first; passing on reaches the global.
  ASSERT_TRUE(Uri.RegisterScheme("qmtest", PassHandler, &nPassed));
  sSeen.clear();
  ASSERT_TRUE(Uri.Open("qmtest://x"));
  EXPECT_EQ(nPassed, 1);
  EXPECT_EQ(sSeen, "qmtest|x");
  Uri.Close();
  // A handler that passes on a built-in scheme leaves it to the built-in.
  ASSERT_TRUE(Uri.RegisterScheme("mem", PassHandler, &nPassed));
  ASSERT_TRUE(Uri.Open("mem://"));
  EXPECT_EQ(nPassed, 2);
  Uri.Close();
  EXPECT_TRUE(Uri.UnregisterScheme("qmtest"));
  EXPECT_FALSE(Uri.UnregisterScheme("qmtest"));
  g_GlobalSchemes.Remove("qmtest");
  EXPECT_FALSE(Uri.Open("qmtest://x"));
}

TEST(StdUriSchemes, MemoryAndReopening) {
  AStdUri Uri;
  char aBuf[8];
  EXPECT_EQ(Uri.ReadRaw(aBuf, 1), -1); // nothing to forward to
  EXPECT_EQ(Uri.WriteRaw("a", 1), -1);
  EXPECT_EQ(Uri.BytesAvailable(), -1);
  EXPECT_EQ(Uri.Tell(), -1);
  EXPECT_EQ(Uri.Flush(), -1);
  EXPECT_EQ(Uri.IsEOF(), -1);
  EXPECT_FALSE(Uri.IsOpen());
  EXPECT_TRUE(Uri.IsType(AStdUri::nTypeId));

  ASSERT_TRUE(Uri.Open("mem://ignored"));
  AStdData* pFirst = Uri.GetDelegate();
  EXPECT_EQ(Uri.Printf("%d,%s", 42, "x"), 4);
  EXPECT_FALSE(Uri.Open("mem://")); // already open: kept
  EXPECT_EQ(Uri.GetDelegate(), pFirst);
  EXPECT_EQ(Uri.Tell(), 4);
  EXPECT_EQ(Uri.Seek(0, 0), 0);
  EXPECT_EQ(Uri.ReadRaw(aBuf, 8), 4);
  EXPECT_EQ(std::string(aBuf, 4), "42,x");
  EXPECT_EQ(Uri.SetBinary(true), -1); // never forwarded
  EXPECT_EQ(Uri.Close(), 0);
  EXPECT_EQ(Uri.GetDelegate(), nullptr);
  ASSERT_TRUE(Uri.Open("mem://"));
  EXPECT_EQ(static_cast<AStdMemFile*>(Uri.GetDelegate())->GetLength(), 0u);
}

TEST_F(StdUriFiles, FilesReadAndWritten) {
  const std::string sFile = Path("log.txt");
  {
    AStdUri Uri;
    ASSERT_TRUE(Uri.Open(("file://" + sFile).c_str(), true));
    EXPECT_TRUE(Uri.GetDelegate()->IsType(AStdFile::nTypeId));
    EXPECT_EQ(Uri.PutS("one\ntwo\n"), 8);
  }
  EXPECT_EQ(ReadWholeFile(sFile), "one\ntwo\n");

  AStdUri Reader;
  ASSERT_TRUE(Reader.Open(sFile.c_str())); // no scheme: a file, for reading
  char aLine[16];
  ASSERT_NE(Reader.GetS(aLine, sizeof(aLine)), nullptr);
  EXPECT_STREQ(aLine, "one");            // the channel's own line read drops the line feed
  EXPECT_LE(Reader.WriteRaw("x", 1), 0); // a read-only file takes nothing
  Reader.Close();

  // ":for:" gives the mode: appending needs the write flag.
  AStdUri Appender;
  ASSERT_TRUE(Appender.Open(("file://" + sFile + ":for:a").c_str(), true));
  Appender.PutS("three\n");
  Appender.Close();
  EXPECT_EQ(ReadWholeFile(sFile), "one\ntwo\nthree\n");

  AStdUri Binary;
  Binary.SetOption("filebinary", 1); // mode "rb": the same bytes here
  ASSERT_TRUE(Binary.Open(("file://" + sFile).c_str()));
  char aStart[4] = {};
  EXPECT_EQ(Binary.ReadRaw(aStart, 4), 4);
  EXPECT_EQ(std::string(aStart, 4), "one\n");

  AStdUri Missing;
  EXPECT_FALSE(Missing.Open(Path("absent.txt").c_str()));
  EXPECT_FALSE(PathExists(Path("absent.txt")));
}

TEST_F(StdUriFiles, OpenedForReadingCreatesAndTruncatesNothing) {
  const std::string sFile = Path("keep.txt");
  FILE* f = fopen(sFile.c_str(), "w");
  fputs("precious", f);
  fclose(f);
  struct Case {
    std::string sUri;
  } const aCases[] = {
      {"file://" + sFile + ":for:w"},
      {"file://" + sFile + ":for:w+"},
      {"file://" + sFile + ":for:a"},
      {"file://" + Path("new.txt") + ":for:wb"},
      {"dev://" + sFile + ":for:rwt"},
      {"dev://" + Path("new.txt") + ":for:rwc"},
      {"dev://" + Path("new.txt") + ":for:$8102"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri);
    AStdUri Uri;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Uri.Open(c.sUri.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't create or truncate"),
              std::string::npos);
  }
  EXPECT_EQ(ReadWholeFile(sFile), "precious");
  EXPECT_FALSE(PathExists(Path("new.txt")));

  // Reading with an explicit read mode is fine.
  AStdUri Uri;
  EXPECT_TRUE(Uri.Open(("file://" + sFile + ":for:rb").c_str()));
}

TEST_F(StdUriFiles, Devices) {
  const std::string sFile = Path("dev.bin");
  struct Case {
    std::string sUri;
    bool bWrite;
    bool bOpens;
    bool bWrites;
  } const aCases[] = {
      {"/dev/null", false, true, false},             // no scheme, starts with /dev/
      {"dev:///dev/null:for:rw", false, true, true}, // the letters decide
      {"dev:///dev/null:for:wo", false, true, true},
      {"dev:///dev/null:for:r", true, true, false},
      {"dev:///dev/null", true, true, true},               // the write flag: read-write
      {"dev://" + sFile + ":for:$8102", true, true, true}, // raw flags: create, read-write
      {"dev://" + Path("none") + ":for:rw", true, false, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri);
    AStdUri Uri;
    ASSERT_EQ(Uri.Open(c.sUri.c_str(), c.bWrite), c.bOpens);
    if (!c.bOpens)
      continue;
    EXPECT_TRUE(Uri.GetDelegate()->IsType(AStdDev::nTypeId));
    EXPECT_EQ(Uri.WriteRaw("abc", 3) == 3, c.bWrites);
  }
  EXPECT_EQ(ReadWholeFile(sFile), "abc");
}

// A FIFO named by a plain path or a file URI is read as a device: the open never waits for a
// writer, a read answers what has come (nothing before the writer writes), and the lines a
// writer sends arrive.
TEST_F(StdUriFiles, AFifoIsReadWithoutWaiting) {
  const std::string sFifo = Path("remote.fifo");
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  for (const std::string& sUri : {sFifo, "file://" + sFifo}) {
    SCOPED_TRACE(sUri);
    AStdUri Uri;
    ASSERT_TRUE(Uri.Open(sUri.c_str()));
    EXPECT_TRUE(Uri.GetDelegate()->IsType(AStdDev::nTypeId));
    char aBuf[16] = {};
    EXPECT_EQ(Uri.BytesAvailable(), 0);
    EXPECT_EQ(Uri.ReadRaw(aBuf, sizeof(aBuf)), 0);
    const int nWriter = open(sFifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(nWriter, 0);
    ASSERT_EQ(write(nWriter, "a=1\n", 4), 4);
    EXPECT_EQ(Uri.BytesAvailable(), 4);
    EXPECT_EQ(Uri.ReadRaw(aBuf, sizeof(aBuf)), 4);
    EXPECT_EQ(std::string(aBuf, 4), "a=1\n");
    close(nWriter);
  }
}

// Interrupts a call that waits for good: while it lives, a blocking system call gives up with
// EINTR after nSeconds instead of holding the test.
class WaitLimit {
public:
  explicit WaitLimit(unsigned nSeconds) {
    struct sigaction Action {};
    Action.sa_handler = [](int) {};
    sigaction(SIGALRM, &Action, &Old);
    alarm(nSeconds);
  }
  ~WaitLimit() {
    alarm(0);
    sigaction(SIGALRM, &Old, nullptr);
  }

private:
  struct sigaction Old {};
};

// A FIFO named by a file URI opened for writing (a connection to it) never waits in the open:
// without a reader it is refused at once, and with one what is written arrives as it is
// written.
TEST_F(StdUriFiles, AFifoIsWrittenWithoutWaiting) {
  const std::string sFifo = Path("panel.fifo");
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  for (const bool bReader : {false, true}) {
    SCOPED_TRACE(bReader ? "a reader" : "no reader");
    const int nReader = bReader ? open(sFifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    AStdUri Uri;
    testing::internal::CaptureStderr();
    const auto Start = std::chrono::steady_clock::now();
    bool bOpened = false;
    {
      const WaitLimit Limit(2);
      bOpened = Uri.Open(("file://" + sFifo).c_str(), true);
    }
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    ASSERT_EQ(bOpened, bReader) << sLog;
    if (!bReader) {
      EXPECT_NE(sLog.find("nothing reads from the FIFO"), std::string::npos) << sLog;
      continue;
    }
    EXPECT_EQ(Uri.WriteRaw("V\xfc", 2), 2);
    char aBuf[8] = {};
    EXPECT_EQ(read(nReader, aBuf, sizeof(aBuf)), 2);
    close(nReader);
  }
}

TEST(StdUriStreams, StandardStreamsStayOpen) {
  for (const char* pszUri : {"file://stdout", "file://stderr", "file://stdin:for:rb"}) {
    SCOPED_TRACE(pszUri);
    AStdUri Uri;
    ASSERT_TRUE(Uri.Open(pszUri));
    AStdFile* pFile = NodeCast<AStdFile>(Uri.GetDelegate());
    ASSERT_NE(pFile, nullptr);
    FILE* pStream = pFile->GetFile();
    EXPECT_TRUE(pStream == stdout || pStream == stderr || pStream == stdin);
    Uri.Close();
    EXPECT_NE(fcntl(fileno(pStream), F_GETFD), -1); // closing left the stream open
  }
}

// Serial URIs against a pseudo-terminal; the test is the panel.
class StdUriSerial : public PtyPairTest {
protected:
  void SetUp() override {
    PtyPairTest::SetUp();
    if (HasFatalFailure())
      return;
    // Some systems' pseudo-terminals drop the parity bit; check the rest there.
    bParity = PtyKeepsParity();
  }
  bool bParity{true};
};

TEST_F(StdUriSerial, OptionsGiveLineSettings) {
  struct Case {
    std::string sUri;
    bool bOwnOptions; // the object carries serialbaud 38400, serialmode 3, serialflow 1
    speed_t nSpeed;
    tcflag_t nBits; // of CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS
  } const aCases[] = {
      {"serial://" + sPath + ":baud19200:8e1:hw", false, B19200, CS8 | PARENB | CRTSCTS},
      {"SERIAL://" + sPath + ":BAUD4800:8N2", false, B4800, CS8 | CSTOPB},
      {"serial://" + sPath, false, B9600, CS8},                       // built-in defaults
      {"serial://" + sPath, true, B38400, CS8 | CSTOPB | CRTSCTS},    // the object's options
      {"serial://" + sPath + ":hw:none", true, B38400, CS8 | CSTOPB}, // none wins over hw
      {"serial://" + sPath + ":8o1:8n1", false, B9600,
       CS8 | PARENB | PARODD}, // later in the list wins
      {"serial://" + sPath + ":8e2:baud115200", false, B115200, CS8 | PARENB | CSTOPB},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri + (c.bOwnOptions ? " with options" : ""));
    AStdUri Uri;
    if (c.bOwnOptions) {
      Uri.SetOption("serialbaud", 38400);
      Uri.SetOption("serialmode", 3);
      Uri.SetOption("serialflow", 1);
    }
    testing::internal::CaptureStderr();
    const bool bOpened = Uri.Open(c.sUri.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bOpened);
    AStdSerial* pSerial = NodeCast<AStdSerial>(Uri.GetDelegate());
    ASSERT_NE(pSerial, nullptr);
    termios t{};
    ASSERT_EQ(tcgetattr(pSerial->GetHandle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.nSpeed);
    tcflag_t nMask = CSIZE | PARODD | CSTOPB | CRTSCTS;
    if (bParity)
      nMask |= PARENB;
    EXPECT_EQ(t.c_cflag & nMask, c.nBits & nMask);
  }
}

TEST_F(StdUriSerial, ReadsAndWritesThroughTheUri) {
  AStdUri Uri;
  ASSERT_TRUE(Uri.Open(("serial://" + sPath + ":baud19200").c_str()));
  EXPECT_EQ(Uri.BytesAvailable(), 0);
  EXPECT_EQ(Uri.WriteRaw("V", 1), 1);
  char c = 0;
  pollfd Wait{nMaster, POLLIN, 0};
  ASSERT_EQ(poll(&Wait, 1, 5000), 1);
  ASSERT_EQ(read(nMaster, &c, 1), 1);
  EXPECT_EQ(c, 'V');

  EXPECT_EQ(Uri.GetOpenError(), 0);

  // Why a port did not open outlives the port itself, until the next open.
  AStdUri Missing;
  EXPECT_FALSE(Missing.Open("serial://COM300:baud9600")); // /dev/ttyS299
  EXPECT_FALSE(Missing.IsOpen());
  EXPECT_EQ(Missing.GetOpenError(), ENOENT);
  EXPECT_FALSE(Missing.Open("serial:///dev/null:baud9600"));
  EXPECT_EQ(Missing.GetOpenError(), ENOTTY);
  EXPECT_FALSE(Missing.Open("/nonexistent/file"));
  EXPECT_EQ(Missing.GetOpenError(), 0);
}

TEST(StdUriNames, SerialDevice) {
  struct Case {
    const char* pszUri;
    const char* pszWant;
  } const aCases[] = {
      {"serial://COM3:baud9600", "/dev/ttyS2"},
      {"SERIAL://com1", "/dev/ttyS0"},
      {"serial:///dev/serial/by-id/usb-Maker_Adapter-if00:baud19200:hw",
       "/dev/serial/by-id/usb-Maker_Adapter-if00"},
      {"serial://ttyUSB0:baud9600", ""}, // neither COMn nor a path
      {"tcp://panel:10001", ""},
      {"/dev/ttyUSB0", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszUri);
    EXPECT_STREQ(AStdUri::SerialDevice(c.pszUri).pText, c.pszWant);
  }
}

TEST(StdUriSockets, TcpConnectAndListen) {
  SocketSet Set;
  // Without a socket set there is nothing to open sockets in.
  AStdUri NoSet;
  EXPECT_FALSE(NoSet.Open("tcp://127.0.0.1:10001"));

  AStdUri Server;
  Server.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
  const unsigned nPort = FreePort(SOCK_STREAM);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Server.Open(("tcp://:" + std::to_string(nPort) + ":listen").c_str()));
  const std::string sLog = testing::internal::GetCapturedStderr();
  AStdSocket* pListener = NodeCast<AStdSocket>(Server.GetDelegate());
  ASSERT_NE(pListener, nullptr);
  EXPECT_TRUE(pListener->IsListening());
  // No host given: this machine only.
  EXPECT_STREQ(Set.EntryAddressText(pListener->GetSocket()).pText, "127.0.0.1");
  EXPECT_NE(sLog.find("127.0.0.1:" + std::to_string(nPort)), std::string::npos) << sLog;

  // A client through the global option and the tcpport option.
  ASSERT_TRUE(g_GlobalOptions.Insert("socketserver", reinterpret_cast<uintptr_t>(&Set)));
  AStdUri Client;
  Client.SetOption("tcpport", static_cast<intptr_t>(nPort));
  ASSERT_TRUE(Client.Open("tcp://localhost"));
  ASSERT_TRUE(PollUntil(Set, [&] {
    Server.BytesAvailable();
    return pListener->HasClient();
  }));
  EXPECT_EQ(Client.WriteRaw("ping", 4), 4);
  ASSERT_TRUE(PollUntil(Set, [&] { return Server.BytesAvailable() == 4; }));
  char aBuf[8];
  EXPECT_EQ(Server.ReadRaw(aBuf, 8), 4);
  EXPECT_EQ(std::string(aBuf, 4), "ping");
  EXPECT_EQ(Server.WriteRaw("pong", 4), 4);
  ASSERT_TRUE(PollUntil(Set, [&] { return Client.BytesAvailable() == 4; }));

  AStdUri Everywhere;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Everywhere.Open(
      ("tcp://0.0.0.0:" + std::to_string(FreePort(SOCK_STREAM)) + ":LISTEN").c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(
      Set.EntryAddressText(NodeCast<AStdSocket>(Everywhere.GetDelegate())->GetSocket()).pText,
      "0.0.0.0");

  struct Case {
    const char* pszUri;
    const char* pszLog;
  } const aBad[] = {
      {"tcp://127.0.0.1:0", "port '0'"},
      {"tcp://127.0.0.1:65536", "port '65536'"},
      {"tcp://127.0.0.1:80x", "port '80x'"},
      {"tcp://no-such-host.invalid:80", "not found"},
      // IPv6 addresses: refused, never taken for this machine's default port or a host '['
      {"tcp://::1:8080", "IPv6"},
      {"tcp://[::1]:8080", "IPv6"},
      {"tcp://fe80::1", "IPv6"},
      {"tcp://::8080:listen", "IPv6"},
      {"tcp://1234:5678::1", "IPv6"}, // never host "1234" (0.0.4.210), port 5678
      {"tcp://2001:db8::1", "IPv6"},
  };
  const HostLookupScope Lookup(FindNoName);
  for (const Case& c : aBad) {
    SCOPED_TRACE(c.pszUri);
    AStdUri Uri;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Uri.Open(c.pszUri));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.pszLog), std::string::npos);
  }
  AStdUri BadOption;
  BadOption.SetOption("tcpport", 70000);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BadOption.Open("tcp://localhost"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("port option 70000"), std::string::npos);

  Client.Close();
  Server.Close();
  Everywhere.Close();
  g_GlobalOptions.Remove("socketserver");
}

// Sends one datagram holding pszText from pszFrom (port nFromPort, 0 for any) to this
// machine's nPort.
bool SendDatagramFrom(const char* pszFrom, unsigned nFromPort, unsigned nPort,
                      const char* pszText) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int nOn = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
  sockaddr_in From{};
  From.sin_family = AF_INET;
  From.sin_port = htons(static_cast<uint16_t>(nFromPort));
  inet_pton(AF_INET, pszFrom, &From.sin_addr);
  const sockaddr_in To = Loopback(nPort);
  const ssize_t nLength = static_cast<ssize_t>(strlen(pszText));
  const bool bSent = bind(fd, reinterpret_cast<sockaddr*>(&From), sizeof(From)) == 0 &&
                     sendto(fd, pszText, size_t(nLength), 0, reinterpret_cast<const sockaddr*>(&To),
                            sizeof(To)) == nLength;
  close(fd);
  return bSent;
}

// A datagram socket without a local host in its URI listens on loopback and hears only its
// destination: the host, and the port too when the URI names the destination (127.0.0.2 is
// another sender on this machine).  A URI without a destination names no port, and a local
// host given, 0.0.0.0 among them, hears every sender.
TEST(StdUriSockets, UdpWithoutLocalHostHearsOnlyItsDestination) {
  SocketSet Set;
  enum class FromPort { Destination, Other };
  struct Case {
    const char* pszLocalHost;
    bool bDestination; // the URI names 127.0.0.1 and a port as the destination
    const char* pszFrom;
    FromPort port;
    bool bHeard;
    const char* pszBound;
  } const aCases[] = {
      {"", true, "127.0.0.1", FromPort::Destination, true, "127.0.0.1"},
      {"", true, "127.0.0.1", FromPort::Other, false, "127.0.0.1"},
      {"", true, "127.0.0.2", FromPort::Destination, false, "127.0.0.1"},
      {"", false, "127.0.0.1", FromPort::Other, true, "127.0.0.1"},
      {"0.0.0.0", true, "127.0.0.2", FromPort::Other, true, "0.0.0.0"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszLocalHost) + (c.bDestination ? " to a destination " : " ") +
                 "from " + c.pszFrom + (c.port == FromPort::Other ? " another port" : ""));
    const unsigned nLocal = FreePort(SOCK_DGRAM);
    const unsigned nPeer = FreePort(SOCK_DGRAM);
    AStdUri Uri;
    Uri.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
    Uri.SetOption("udpdestport", static_cast<intptr_t>(nPeer));
    std::string sUri = std::string("udp://") + c.pszLocalHost + ":" + std::to_string(nLocal);
    if (c.bDestination)
      sUri += ";127.0.0.1:" + std::to_string(nPeer);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Uri.Open(sUri.c_str()));
    AStdSocket* pSocket = NodeCast<AStdSocket>(Uri.GetDelegate());
    ASSERT_NE(pSocket, nullptr);
    EXPECT_STREQ(Set.EntryAddressText(pSocket->GetSocket()).pText, c.pszBound);
    ASSERT_TRUE(
        SendDatagramFrom(c.pszFrom, c.port == FromPort::Other ? 0 : nPeer, nLocal, "probe"));
    // The destination's own datagram always arrives, after the probe.
    ASSERT_TRUE(SendDatagramFrom("127.0.0.1", nPeer, nLocal, "sync"));
    const std::string sWant = c.bHeard ? "probesync" : "sync";
    ASSERT_TRUE(PollUntil(Set, [&] { return Uri.BytesAvailable() == int(sWant.size()); }));
    char aBuf[32];
    ASSERT_EQ(Uri.ReadRaw(aBuf, sizeof(aBuf)), int(sWant.size()));
    EXPECT_EQ(std::string(aBuf, sWant.size()), sWant);
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sLog.find(std::string("from ") + c.pszFrom + ":") != std::string::npos, !c.bHeard)
        << sLog;
  }
}

// A name with several addresses, which a name server may answer in another order each time
// (here 127.0.0.1 first, then 127.0.0.2): the host heard is the one the datagrams go to.
std::atomic<int> g_nRotatingLookups{0};

bool RotatingLookup(const char* /*pszHost*/, in_addr* pAddress) {
  pAddress->s_addr = htonl(g_nRotatingLookups++ == 0 ? 0x7F000001u : 0x7F000002u);
  return true;
}

TEST(StdUriSockets, UdpHearsTheAddressItSendsTo) {
  SocketSet Set;
  const unsigned nLocal = FreePort(SOCK_DGRAM);
  const unsigned nPeer = FreePort(SOCK_DGRAM);
  AStdUri Uri;
  Uri.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
  const std::string sUri =
      "udp://:" + std::to_string(nLocal) + ";panel.lan:" + std::to_string(nPeer);
  g_nRotatingLookups = 0;
  testing::internal::CaptureStderr();
  {
    const HostLookupScope Lookup(RotatingLookup);
    ASSERT_TRUE(Uri.Open(sUri.c_str()));
  }
  ASSERT_TRUE(SendDatagramFrom("127.0.0.1", nPeer, nLocal, "127.0.0.1"));
  EXPECT_TRUE(PollUntil(Set, [&] { return Uri.BytesAvailable() == 9; }));
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sLog.find("are ignored"), std::string::npos) << sLog;
}

TEST(StdUriSockets, UdpBothWays) {
  SocketSet Set;
  const int fdPeer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in PeerAddress{};
  PeerAddress.sin_family = AF_INET;
  PeerAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fdPeer, reinterpret_cast<sockaddr*>(&PeerAddress), sizeof(PeerAddress));
  socklen_t nLen = sizeof(PeerAddress);
  getsockname(fdPeer, reinterpret_cast<sockaddr*>(&PeerAddress), &nLen);
  const unsigned nPeerPort = ntohs(PeerAddress.sin_port);

  struct Case {
    std::string sUri;
    bool bOptions;
  } const aCases[] = {
      {"udp://:" + std::to_string(FreePort(SOCK_DGRAM)) + ";127.0.0.1:" + std::to_string(nPeerPort),
       false},
      {"udp://", true}, // udpport and udpdestport, to this machine
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri);
    AStdUri Uri;
    Uri.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
    const unsigned nLocal = FreePort(SOCK_DGRAM);
    if (c.bOptions) {
      Uri.SetOption("udpport", static_cast<intptr_t>(nLocal));
      Uri.SetOption("udpdestport", static_cast<intptr_t>(nPeerPort));
    }
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Uri.Open(c.sUri.c_str()));
    testing::internal::GetCapturedStderr();
    AStdSocket* pSocket = NodeCast<AStdSocket>(Uri.GetDelegate());
    ASSERT_NE(pSocket, nullptr);
    // No local host: this machine only.
    EXPECT_STREQ(Set.EntryAddressText(pSocket->GetSocket()).pText, "127.0.0.1");
    const unsigned nBound = ntohs(Set.GetAddress(pSocket->GetSocket())->sin_port);
    if (c.bOptions) {
      EXPECT_EQ(nBound, nLocal);
    }

    EXPECT_EQ(Uri.WriteRaw("out", 3), 3);
    char aBuf[16];
    pollfd Wait{fdPeer, POLLIN, 0};
    ASSERT_EQ(poll(&Wait, 1, 5000), 1);
    sockaddr_in From{};
    nLen = sizeof(From);
    ASSERT_EQ(recvfrom(fdPeer, aBuf, sizeof(aBuf), 0, reinterpret_cast<sockaddr*>(&From), &nLen),
              3);
    EXPECT_EQ(std::string(aBuf, 3), "out");
    EXPECT_EQ(ntohs(From.sin_port), nBound);

    ASSERT_EQ(sendto(fdPeer, "in", 2, 0, reinterpret_cast<sockaddr*>(&From), nLen), 2);
    ASSERT_TRUE(PollUntil(Set, [&] { return Uri.BytesAvailable() == 2; }));
    EXPECT_EQ(Uri.ReadRaw(aBuf, 16), 2);
    EXPECT_EQ(std::string(aBuf, 2), "in");
  }

  struct Bad {
    const char* pszUri;
    const char* pszLog;
  } const aBad[] = {
      {"udp://:6000;no-such-host.invalid:6001", "not found"}, // nowhere to send: not opened
      {"udp://:0;127.0.0.1:6001", "port '0'"},
      {"udp://:6000;127.0.0.1:99999", "port '99999'"},
      {"udp://:6000;::1:6001", "IPv6"},
      {"udp://[::1]:6000;127.0.0.1:6001", "IPv6"},
  };
  for (const Bad& c : aBad) {
    SCOPED_TRACE(c.pszUri);
    AStdUri Uri;
    Uri.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Uri.Open(c.pszUri));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.pszLog), std::string::npos);
  }

  // From loopback no datagram reaches another machine: the open says what to give instead.
  // Nothing is written here, so nothing leaves this machine.
  AStdUri Far;
  Far.SetOption("socketserver", reinterpret_cast<intptr_t>(&Set));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(
      Far.Open(("udp://:" + std::to_string(FreePort(SOCK_DGRAM)) + ";192.0.2.1:6001").c_str()));
  const std::string sFarLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sFarLog.find("nothing reaches 192.0.2.1: give the local host"), std::string::npos)
      << sFarLog;
  close(fdPeer);
}

} // namespace
