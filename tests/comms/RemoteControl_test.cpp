#include "comms/RemoteControl.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/SettingsFile.h"
#include "lib/SocketSet.h"
#include "lib/StdUri.h"
#include "tests/ScratchHome.h"

namespace {

// Writes every report as one text, so a whole sequence compares at once.
class Recorder : public RemoteControlReceiver {
public:
  void OnOrientation(double azimuth, double pitch, double roll) override {
    Add("orientation %g %g %g", azimuth, pitch, roll);
  }
  void OnForce(double x, double y, double z) override { Add("force %g %g %g", x, y, z); }
  void OnTilt(const TiltReading& Tilt) override {
    Add("tilt %.2f %.2f %.2f %d", Tilt.magnitude, Tilt.angleY, Tilt.angleX, Tilt.flip);
  }
  void OnButton(const AString& Name) override { Add("button %s", Name.pText); }

  std::vector<std::string> Events;

private:
  void Add(const char* pszFormat, ...) __attribute__((format(printf, 2, 3))) {
    char aText[256];
    va_list va;
    va_start(va, pszFormat);
    vsnprintf(aText, sizeof(aText), pszFormat, va);
    va_end(va);
    Events.push_back(aText);
  }
};

using Events = std::vector<std::string>;

TEST(RemoteControlTilt, AnglesAndFlipFollowTheForce) {
  // Each row continues from the flip state the previous row left.
  struct Case {
    double x, y, z;
    double dMagnitude, dAngleY, dAngleX;
    int32_t nFlip;
  } const aCases[] = {
      {0, 0, 1, 1, 0, 0, TiltReading::FaceUp},
      {0, 1, 0, 1, -90, 0, TiltReading::FaceUp}, // z 0 still counts as face up
      // Turned over with the larger tilt on y: y carries on past 90, x stays within 90.
      {0.1, 0.5, -0.8, 0.9487, -147.9946, -7.1250, TiltReading::FaceDownY},
      // Still face down, now with the larger tilt on x: the choice holds.
      {0.5, 0.1, -0.8, 0.9487, -172.8750, -32.0054, TiltReading::FaceDownY},
      {0, 0, 1, 1, 0, 0, TiltReading::FaceUp},
      // Turned over with the larger tilt on x.
      {0.5, 0.1, -0.8, 0.9487, -7.1250, -147.9946, TiltReading::FaceDownX},
      {0.1, 0.5, -0.8, 0.9487, -32.0054, -172.8750, TiltReading::FaceDownX},
  };
  RemoteControl Remote(nullptr);
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    Remote.ComputeTilt(c.x, c.y, c.z);
    const TiltReading& t = Remote.GetTilt();
    EXPECT_NEAR(t.magnitude, c.dMagnitude, 1e-4);
    EXPECT_NEAR(t.angleY, c.dAngleY, 1e-4);
    EXPECT_NEAR(t.angleX, c.dAngleX, 1e-4);
    EXPECT_EQ(t.flip, c.nFlip);
  }
  // A z that is no number counts as face down.
  Remote.ComputeTilt(0, 0, 1);
  Remote.ComputeTilt(0.1, 0.5, NAN);
  EXPECT_EQ(Remote.GetTilt().flip, TiltReading::FaceDownY);
}

TEST(RemoteControlValues, FindValue) {
  struct Case {
    const char* pszLine;
    const char* pszKey;
    bool bFound;
    const char* pszValue;
  } const aCases[] = {
      {"force.x=0.5 force.y=1", "force.x", true, "0.5"},
      {"force.x=0.5 force.y=1", "force.y", true, "1"},
      {"a=1\tforce.y=2", "force.y", true, "2"},
      {"force.y=1", "force.z", false, ""},
      // Only the first occurrence counts, and it must follow a blank or a tab.
      {"_force.x=1 force.x=2", "force.x", false, ""},
      {"force.x =1", "force.x", false, ""},
      // Quotes keep blanks inside a value and are removed.
      {"buttons.pressed=\"big red|back\" x=1", "buttons.pressed", true, "big red|back"},
      {"name='a b'", "name", true, "a b"},
      // An empty value is empty; it never takes the next key's word.
      {"buttons.down= buttons.pressed=menu", "buttons.down", true, ""},
      {"buttons.released=", "buttons.released", true, ""},
      {"buttons.down=\tforce.x=1", "buttons.down", true, ""},
      // Keys are case-sensitive.
      {"Force.x=1", "force.x", false, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.pszLine << " / " << c.pszKey);
    AString Value("unchanged");
    EXPECT_EQ(CommsRemoteControl::FindValue(AString(c.pszLine), c.pszKey, Value), c.bFound);
    EXPECT_STREQ(Value.pText, c.bFound ? c.pszValue : "unchanged");
  }

  double d = 7;
  int32_t n = 7;
  EXPECT_TRUE(CommsRemoteControl::GetNumberValue(AString("v=-1.25e1"), "v", d));
  EXPECT_DOUBLE_EQ(d, -12.5);
  EXPECT_TRUE(CommsRemoteControl::GetNumberValue(AString("v=abc"), "v", d)); // no number: 0
  EXPECT_DOUBLE_EQ(d, 0);
  EXPECT_TRUE(CommsRemoteControl::GetIntValue(AString("v=0x1f"), "v", n));
  EXPECT_EQ(n, 31);
  EXPECT_FALSE(CommsRemoteControl::GetIntValue(AString("w=3"), "v", n));
  EXPECT_EQ(n, 31);
}

TEST(RemoteControlLines, ReportsOfOneLine) {
  struct Case {
    const char* pszLine;
    Events Want;
  } const aCases[] = {
      {"orientation.azimuth=10 orientation.pitch=-5 orientation.roll=2.5",
       {"orientation 10 -5 2.5"}},
      {"orientation.azimuth=10 orientation.pitch=-5", {}},
      {"force.x=0 force.y=0 force.z=1", {"force 0 0 1", "tilt 1.00 -0.00 -0.00 0"}},
      {"force.x=0 force.y=1", {}}, // a force needs all three keys
      {"force.x=a force.y=0 force.z=2", {"force 0 0 2", "tilt 2.00 -0.00 -0.00 0"}},
      {"buttons.pressed=menu|back", {"button menu.pressed", "button back.pressed"}},
      {"buttons.down=menu", {}},
      {"buttons.down=menu buttons.released=menu", {"button menu.released"}},
      {"buttons.pressed=|a||b|", {"button a.pressed", "button b.pressed"}},
      // The fault this guards against: an empty pressed value taking "buttons.released=x".
      {"buttons.pressed= buttons.released=x", {"button x.released"}},
      // All three readings on one line come in a fixed order, whatever the line's order.
      {"buttons.pressed=ok force.x=0 force.y=0 force.z=1 orientation.azimuth=1 "
       "orientation.pitch=2 orientation.roll=3",
       {"orientation 1 2 3", "force 0 0 1", "tilt 1.00 -0.00 -0.00 0", "button ok.pressed"}},
      {"nothing here", {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    Recorder Sink;
    CommsRemoteControl Remote(&Sink, AString());
    Remote.ParseLine(AString(c.pszLine));
    EXPECT_EQ(Sink.Events, c.Want);
  }
}

// A line naming more buttons than any remote has is cut after the first ones, pressed before
// released, with one diagnostic for the connection: each event may run a gesture.
TEST(RemoteControlLines, ButtonEventsOfALineAreBounded) {
  std::string sPressed;
  for (uint32_t n = 0; n < CommsRemoteControl::MaxButtonsPerLine + 20; n++)
    sPressed += "p" + std::to_string(n) + "|";
  const std::string sLine = "buttons.pressed=" + sPressed + " buttons.released=r";
  Recorder Sink;
  CommsRemoteControl Remote(&Sink, AString());
  testing::internal::CaptureStderr();
  for (int n = 0; n < 2; n++)
    Remote.ParseLine(AString(sLine.c_str()));
  Remote.ParseLine(AString("buttons.released=r"));
  const std::string sLog = testing::internal::GetCapturedStderr();
  Events Want;
  for (int n = 0; n < 2; n++)
    for (uint32_t i = 0; i < CommsRemoteControl::MaxButtonsPerLine; i++)
      Want.push_back("button p" + std::to_string(i) + ".pressed");
  Want.push_back("button r.released");
  EXPECT_EQ(Sink.Events, Want);
  const std::string sSaid = "Remote control line with more than 16 button events";
  EXPECT_NE(sLog.find(sSaid), std::string::npos) << sLog;
  EXPECT_EQ(sLog.find(sSaid, sLog.find(sSaid) + 1), std::string::npos) << sLog;
}

// ---------------------------------------------------------------------------
// Channels

std::string TempFile(const TestHome& Home, const char* pszName, const std::string& sContent) {
  const std::string sPath = Home.Path() + "/" + pszName;
  std::ofstream(sPath, std::ios::binary) << sContent;
  return sPath;
}

TEST(RemoteControlChannels, FileInputToItsEnd) {
  TestHome Home;
  // CR LF and LF line ends, an empty line, a line over the buffer, and enough text that it
  // takes several polls; the unterminated tail is never reported.
  std::string sText = "buttons.pressed=a\r\n\r\nbuttons.pressed=b\n";
  sText += "buttons.pressed=" + std::string(3000, 'x') + "\n";
  for (int i = 0; i < 200; i++)
    sText += "buttons.released=r" + std::to_string(i) + "\r\n";
  sText += "buttons.pressed=tail";
  const std::string sPath = TempFile(Home, "remote.txt", sText);

  Recorder Sink;
  testing::internal::CaptureStderr();
  CommsRemoteControl Remote(&Sink, AString(("file://" + sPath).c_str()));
  EXPECT_TRUE(Remote.IsConnected());
  int nPolls = 0;
  while (Remote.IsConnected() && nPolls < 100) {
    Remote.Poll();
    nPolls++;
  }
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Remote.IsConnected());
  EXPECT_GT(nPolls, 3);
  EXPECT_NE(sLog.find("Remote Control enabled\n"), std::string::npos);
  EXPECT_NE(sLog.find("Remote control disconnected\n"), std::string::npos);
  // One diagnostic for the long line, however many polls it took to skip it.
  const std::string sDropped = "Remote control line longer than 2048 bytes dropped\n";
  const size_t nFirst = sLog.find(sDropped);
  EXPECT_NE(nFirst, std::string::npos) << sLog;
  EXPECT_EQ(sLog.find(sDropped, nFirst + 1), std::string::npos);

  Events Want = {"button a.pressed", "button b.pressed"};
  for (int i = 0; i < 200; i++)
    Want.push_back("button r" + std::to_string(i) + ".released");
  EXPECT_EQ(Sink.Events, Want);

  // Closed for good: further polls do nothing.
  Remote.Poll();
  EXPECT_EQ(Sink.Events.size(), Want.size());
}

// A plain loopback listener that plays the remote-control source.
class LoopbackSource {
public:
  LoopbackSource() {
    nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    if (bind(nListen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(nListen, 1) != 0 ||
        getsockname(nListen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      ADD_FAILURE() << "no loopback listener";
    nPort = ntohs(a.sin_port);
  }
  ~LoopbackSource() {
    if (nPeer >= 0)
      close(nPeer);
    close(nListen);
  }
  bool Accept() {
    pollfd Wait{nListen, POLLIN, 0};
    if (poll(&Wait, 1, 5000) != 1)
      return false;
    nPeer = accept(nListen, nullptr, nullptr);
    return nPeer >= 0;
  }
  void Send(const std::string& s) {
    ASSERT_EQ(send(nPeer, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
  }
  void Hangup() {
    close(nPeer);
    nPeer = -1;
  }

  unsigned nPort{0};

private:
  int nListen{-1};
  int nPeer{-1};
};

// Polls the set and the remote until Done answers true or five seconds pass.
bool PollUntil(SocketSet& Set, CommsRemoteControl& Remote, const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Deadline)
      return false;
    Set.Poll(10);
    Remote.Poll();
  }
  return true;
}

TEST(RemoteControlChannels, TcpStreamSplitAcrossReads) {
  SocketSet Set;
  ASSERT_TRUE(g_GlobalOptions.Insert("socketserver", reinterpret_cast<uintptr_t>(&Set)));
  LoopbackSource Source;
  Recorder Sink;
  testing::internal::CaptureStderr();
  {
    CommsRemoteControl Remote(&Sink,
                              AString(("tcp://127.0.0.1:" + std::to_string(Source.nPort)).c_str()));
    ASSERT_TRUE(Remote.IsConnected());
    ASSERT_TRUE(Source.Accept());

    // A line completes only when its line feed arrives.
    Source.Send("force.x=0 force.y=0 ");
    Set.Poll(50);
    Remote.Poll();
    EXPECT_TRUE(Sink.Events.empty());
    Source.Send("force.z=1\r");
    Source.Send("\nbuttons.pressed=menu\n");
    EXPECT_TRUE(PollUntil(Set, Remote, [&] { return Sink.Events.size() >= 3; }));
    EXPECT_EQ(Sink.Events,
              (Events{"force 0 0 1", "tilt 1.00 -0.00 -0.00 0", "button menu.pressed"}));

    // An over-long line is dropped and the input carries on with the next line.
    Sink.Events.clear();
    Source.Send(std::string(5000, 'y'));
    Source.Send("\nbuttons.released=menu\n");
    EXPECT_TRUE(PollUntil(Set, Remote, [&] { return !Sink.Events.empty(); }));
    EXPECT_EQ(Sink.Events, Events{"button menu.released"});

    // The source going away closes the input.
    Source.Hangup();
    EXPECT_TRUE(PollUntil(Set, Remote, [&] { return !Remote.IsConnected(); }));
  }
  const std::string sLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(sLog.find("Remote Control enabled\n"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("line longer than 2048 bytes dropped"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("Remote control disconnected\n"), std::string::npos) << sLog;
  g_GlobalOptions.Remove("socketserver");
}

TEST(RemoteControlChannels, UriFromTheUserSettings) {
  TestHome Home;
  const std::string sPath = TempFile(Home, "in.txt", "buttons.pressed=ok\n");
  SettingsFile& User = GetUserSettings();

  struct Case {
    std::string sUri;
    bool bConnected;
    const char* pszLog;
  } const aCases[] = {
      {"", false, ""}, // no URI: the input stays off, and says nothing
      {sPath, true, "Remote Control enabled\n"},
      {Home.Path() + "/missing.txt", false, "Failed to open remote control URI "},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sUri);
    User.Set("remoteuri", AString(c.sUri.c_str()));
    Recorder Sink;
    testing::internal::CaptureStderr();
    CommsRemoteControl Remote(&Sink);
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Remote.IsConnected(), c.bConnected);
    if (*c.pszLog == 0)
      EXPECT_EQ(sLog, "");
    else
      EXPECT_NE(sLog.find(c.pszLog), std::string::npos) << sLog;
    Remote.Poll();
    if (c.bConnected)
      EXPECT_EQ(Sink.Events, Events{"button ok.pressed"});
    else
      EXPECT_TRUE(Sink.Events.empty());
  }
  User.Remove("remoteuri");
  User.Save();
}

} // namespace
