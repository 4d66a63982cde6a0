#include "panels/ConnectionHelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/SettingsFile.h"
#include "panels/SerialPortBox.h"
#include "panels/SerialPortList.h"
#include "tests/SerialPortTestSupport.h"
#include "tests/toolkit/GermanLocale.h"
#include "tests/toolkit/ImageStoreTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/Skin.h"
#include "toolkit/Translation.h"
#include "toolkit/WindowPosition.h"

namespace {

// ---- pure parts -----------------------------------------------------------------------------

TEST(ConnectionHelperRects, HotRectanglesInIndexOrder) {
  FillConnectionHelperRects(32, 30);
  struct Case {
    int x, y;
    bool bDemo;
    int nWant;
  } const aCases[] = {
      {27, 107, false, ConnectionRectSerial},  // top-left corner is inside
      {298, 291, false, ConnectionRectSerial}, // last pixel inside
      {299, 200, false, -1},                   // right edge is outside
      {27, 106, false, -1},                    // above
      {100, 316, false, ConnectionRectTcp},
      {408, 530, false, ConnectionRectConnect},
      {397, 577, false, ConnectionRectCancel},
      {398, 530, false, -1}, // between Cancel and Connect
      {500, 40, false, ConnectionRectLanguage},
      {20, 540, false, -1}, // the Demo button only with a demonstration
      {20, 540, true, ConnectionRectDemo},
      {493, 252, false, ConnectionRectSlowBaud},
      {524, 281, false, ConnectionRectSlowBaud}, // the check box takes the image's size
      {525, 252, false, -1},
      {493, 251, false, -1}, // the port's whole name is shown above it
      {500, 180, false, -1}, // a field frame is no hot rectangle
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.bDemo ? " demo" : ""));
    EXPECT_EQ(FindConnectionHotRect(c.x, c.y, c.bDemo), c.nWant);
  }
  EXPECT_EQ(ConnectionHelperRects[ConnectionRectSlowBaudLabel].x, 32 + 498);
  EXPECT_EQ(ConnectionHelperRects[ConnectionRectSlowBaudLabel].nHeight, 30);
}

TEST(ConnectionFields, TypedTextIsCheckedBeforeItReachesTheUri) {
  struct HostCase {
    const char* pszText;
    const char* pszWant; // null: refused
  } const aHosts[] = {
      {"panel.example.com", "panel.example.com"},
      {"  192.168.1.20 ", "192.168.1.20"},
      {"alarm_panel-2", "alarm_panel-2"},
      {"", ""},                 // this machine
      {"host:listen", nullptr}, // would turn the connection into a listener
      {"host:23", nullptr},     // would replace the port
      {"a/b", nullptr},
      {"user@host", nullptr},
      {"two words", nullptr},
      {"-option", nullptr},
      {".hidden", nullptr},
      {"K\xc3\xbc"
       "che",
       nullptr},
  };
  for (const HostCase& c : aHosts) {
    SCOPED_TRACE(c.pszText);
    AString Host("unchanged");
    EXPECT_EQ(ParseConnectionHost(AString(c.pszText), Host), c.pszWant != nullptr);
    EXPECT_STREQ(Host.pText, c.pszWant != nullptr ? c.pszWant : "unchanged");
  }
  AString Long(std::string(254, 'a').c_str());
  AString Host;
  EXPECT_FALSE(ParseConnectionHost(Long, Host));

  struct PortCase {
    const char* pszText;
    int nWant; // 0: refused
  } const aPorts[] = {
      {"1", 1},    {"65535", 65535}, {" 10001 ", 10001},
      {"0", 0},    {"65536", 0},     {"70000", 0},
      {"-5", 0},   {"abc", 0},       {"12abc", 0},
      {"0x10", 0}, {"", 0},          {"99999999999999", 0},
  };
  for (const PortCase& c : aPorts) {
    SCOPED_TRACE(c.pszText);
    int nPort = -1;
    EXPECT_EQ(ParseConnectionPort(AString(c.pszText), nPort), c.nWant != 0);
    EXPECT_EQ(nPort, c.nWant != 0 ? c.nWant : -1);
  }

  // A serial device is taken by what it is, not by its name: the pseudo-terminal's slave is
  // a tty under /dev/pts; /dev/null is a character device but no terminal.
  const PseudoTerminal Pty;
  ASSERT_FALSE(Pty.sPath.empty());
  const std::string sPtyName = Pty.sPath.substr(5); // "pts/N", found under /dev/
  struct SerialCase {
    std::string sText;
    bool bValid;
    std::string sUri; // with 19200 baud
  } const aSerial[] = {
      {"1", true, "serial://COM1:baud19200"},
      {" 12 ", true, "serial://COM12:baud19200"},
      {"com3", true, "serial://COM3:baud19200"},
      {"100000", true, "serial://COM100000:baud19200"},
      {Pty.sPath, true, "serial://" + Pty.sPath + ":baud19200"},
      {" " + Pty.sPath + " ", true, "serial://" + Pty.sPath + ":baud19200"},
      {sPtyName, true, "serial://" + Pty.sPath + ":baud19200"},
      {"/dev/../dev/" + sPtyName, true, "serial:///dev/../dev/" + sPtyName + ":baud19200"},
      {"0", false, ""},
      {"-3", false, ""},
      {"100001", false, ""},
      {"3:hw", false, ""},
      {"COM", false, ""},
      {Pty.sPath + ":baud300", false, ""}, // would add options to the URI
      {Pty.sPath + ":hw", false, ""},
      {"/dev/null", false, ""},
      {"null", false, ""},
      {"/dev", false, ""},
      {"/dev/ttyUSB99", false, ""}, // a name alone is not enough
      {"/dev/../etc/passwd", false, ""},
      {"/etc/passwd", false, ""},
      {"ttyUSB", false, ""},
      {"", false, ""},
  };
  for (const SerialCase& c : aSerial) {
    SCOPED_TRACE(c.sText);
    int nComPort = 7;
    AString Device("/dev/unchanged");
    ASSERT_EQ(ParseConnectionSerialPort(AString(c.sText.c_str()), nComPort, Device), c.bValid);
    if (c.bValid)
      EXPECT_EQ(MakeSerialUri(nComPort, Device, false).pText, c.sUri);
    else
      EXPECT_STREQ(Device.pText, "/dev/unchanged");
  }
  EXPECT_STREQ(MakeSerialUri(3, AString(), true).pText, "serial://COM3:baud9600");
  EXPECT_STREQ(MakeTcpUri(AString(""), 10001).pText, "tcp://:10001");
}

TEST(ConnectionFields, ToAStringGivesUtf8Bytes) {
  const AString Text = ToAString(wxString::FromUTF8("K\xc3\xbc"
                                                    "che"));
  ASSERT_EQ(Text.nLength, 6);
  EXPECT_EQ(static_cast<unsigned char>(Text.pText[1]), 0xc3);
  EXPECT_EQ(static_cast<unsigned char>(Text.pText[2]), 0xbc);
  EXPECT_EQ(ToAString(wxString()).nLength, 0);
}

// ---- the dialog -----------------------------------------------------------------------------

constexpr int StillOpen = 4242;
constexpr int TimedOut = 4343;

// Ends a modal run that the steps forgot to end, so that a broken test fails instead of
// waiting.
class Watchdog : public wxTimer {
public:
  explicit Watchdog(wxDialog& Dialog) : dialog(Dialog) { StartOnce(20000); }
  void Notify() override {
    if (dialog.IsModal())
      dialog.EndModal(TimedOut);
  }

private:
  wxDialog& dialog;
};

// Runs the dialog modally and does the steps inside its event loop; answers the modal result,
// StillOpen when the steps left the dialog open.
int RunModal(ConnectionHelper& Dialog, const std::function<void()>& Steps) {
  Watchdog Guard(Dialog);
  Dialog.CallAfter([&Dialog, &Steps] {
    Steps();
    if (Dialog.IsModal())
      Dialog.EndModal(StillOpen);
  });
  return Dialog.ShowModal();
}

void SendMouse(wxWindow& Target, wxEventType Type, int x, int y, bool bControl = false) {
  wxMouseEvent Event(Type);
  Event.m_x = x;
  Event.m_y = y;
  Event.SetControlDown(bControl);
  Event.SetEventObject(&Target);
  Target.GetEventHandler()->ProcessEvent(Event);
}

// A press and release at the point.
void Click(wxWindow& Target, int x, int y, bool bControl = false) {
  SendMouse(Target, wxEVT_LEFT_DOWN, x, y, bControl);
  SendMouse(Target, wxEVT_LEFT_UP, x, y, bControl);
}

// A point just inside the top-left corner of a table rectangle.
wxPoint Inside(int nRect) {
  return wxPoint(ConnectionHelperRects[nRect].x + 3, ConnectionHelperRects[nRect].y + 3);
}

void ClickRect(ConnectionHelper& Dialog, int nRect, bool bControl = false) {
  const wxPoint At = Inside(nRect);
  Click(Dialog, At.x, At.y, bControl);
}

void PressEnter(wxTextCtrl& Field) {
  wxCommandEvent Event(wxEVT_TEXT_ENTER, Field.GetId());
  Event.SetEventObject(&Field);
  Field.GetEventHandler()->ProcessEvent(Event);
}

std::string FieldText(const ConnectionHelper& Dialog, int nId) {
  return Dialog.GetField(nId)->GetValue().utf8_string();
}

// Colours of the scratch pictures: each part of the dialog shows which picture drew it.
const Rgb BackgroundRed{200, 0, 0};
const Rgb BackgroundCancelGreen{0, 200, 0}; // the Cancel button in the background picture
const Rgb SelectedBlue{0, 0, 200};
const Rgb SelectedCancelCyan{0, 200, 200};
const Rgb CheckClear{250, 250, 0};
const Rgb CheckClearPressed{250, 0, 250};
const Rgb CheckSet{100, 50, 0};
const Rgb CheckSetPressed{0, 100, 50};

struct ChooserRecord {
  int nAnswer{-1};
  int nCalls{0};
  std::string sMessage;
  std::string sCaption;
  std::vector<std::string> Titles;
  std::vector<std::string> Errors;
};

int RecordDemoChoice(wxWindow*, const wxString& Message, const wxString& Caption,
                     const wxArrayString& Titles, void* pContext) {
  ChooserRecord& Record = *static_cast<ChooserRecord*>(pContext);
  Record.nCalls++;
  Record.sMessage = Message.utf8_string();
  Record.sCaption = Caption.utf8_string();
  Record.Titles.clear();
  for (const wxString& Title : Titles)
    Record.Titles.push_back(Title.utf8_string());
  return Record.nAnswer;
}

void RecordRefusal(wxWindow*, const wxString& Message, const wxString&, void* pContext) {
  static_cast<ChooserRecord*>(pContext)->Errors.push_back(Message.utf8_string());
}

void FailOnAssertion(const wxString& File, int nLine, const wxString&, const wxString& Condition,
                     const wxString& Message) {
  ADD_FAILURE_AT(File.utf8_string().c_str(), nLine)
      << "toolkit assertion " << Condition.utf8_string() << ": " << Message.utf8_string();
}

const char* const ConnectionKeys[] = {"connectmethod", "comport", "iphost", "ipport", "slowbaud"};

class ConnectionHelperTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    OldAssertHandler = wxSetAssertHandler(FailOnAssertion);
    WriteCompleteSet();
    const std::string sUi = sDir + "/ui";
    WriteTwoTone(sUi, "Connection Background", BackgroundRed, BackgroundCancelGreen);
    WriteTwoTone(sUi, "Connection Background (Selected)", SelectedBlue, SelectedCancelCyan);
    WritePng(sUi, "Button Unpressed SMALL", 32, 30, CheckClear);
    WritePng(sUi, "Button Pressed SMALL", 32, 30, CheckClearPressed);
    WritePng(sUi, "Tick Button Unpressed SMALL", 32, 30, CheckSet);
    WritePng(sUi, "Tick Button Pressed SMALL", 32, 30, CheckSetPressed);
    ASSERT_TRUE(LoadAllImages());
    SkinSettings();

    for (const char* pszKey : ConnectionKeys)
      GetUserSettings().Remove(AString(pszKey));
    // No adapter names but those a test makes.
    Setting("serialidfolder", Folder("no-ids").c_str());

    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    sOldCwd = szCwd;
    sDemoDir = Folder("demo");
    ASSERT_EQ(chdir(sDemoDir.c_str()), 0);

    ConnectionPrompts Prompts;
    Prompts.pChooseDemo = RecordDemoChoice;
    Prompts.pReportError = RecordRefusal;
    Prompts.pContext = &Record;
    SetConnectionPrompts(&Prompts);
  }

  void TearDown() override {
    SetConnectionPrompts(nullptr);
    if (!sOldCwd.empty() && chdir(sOldCwd.c_str()) != 0)
      ADD_FAILURE() << "cannot return to " << sOldCwd;
    for (const char* pszKey : ConnectionKeys)
      GetUserSettings().Remove(AString(pszKey));
    wxSetAssertHandler(OldAssertHandler);
    ImageFolderTest::TearDown();
  }

  // The dialog's size, the Cancel button's place in a second colour.
  static void WriteTwoTone(const std::string& sFolder, const char* pszName, Rgb Main, Rgb Cancel) {
    wxImage Image(620, 600);
    Image.SetRGB(wxRect(0, 0, 620, 600), Main.r, Main.g, Main.b);
    Image.SetRGB(wxRect(215, 530, 183, 48), Cancel.r, Cancel.g, Cancel.b);
    ASSERT_TRUE(
        Image.SaveFile(wxString::FromUTF8(sFolder + "/" + pszName + ".png"), wxBITMAP_TYPE_PNG));
  }

  void Seed(const char* pszKey, const char* pszValue) {
    GetUserSettings().Set(AString(pszKey), AString(pszValue));
  }
  std::string Stored(const char* pszKey) {
    const AStringPair* pEntry = GetUserSettings().FindEntry(AString(pszKey));
    return pEntry != nullptr ? pEntry->String2.pText : "<absent>";
  }

  static wxImage Render(ConnectionHelper& Dialog) {
    return RenderToImage(622, 602, *wxWHITE, [&Dialog](wxDC& Dc) { Dialog.Draw(Dc); });
  }
  static Rgb PixelIn(const wxImage& Image, int nRect) {
    const wxPoint At = Inside(nRect);
    return Rgb{Image.GetRed(At.x, At.y), Image.GetGreen(At.x, At.y), Image.GetBlue(At.x, At.y)};
  }

  void WriteDemo(const char* pszName, const std::string& sText) const {
    WriteText(sDemoDir + "/" + pszName, sText);
  }

  ChooserRecord Record;
  std::string sDemoDir;

private:
  std::string sOldCwd;
  wxAssertHandler_t OldAssertHandler{nullptr};
};

TEST_F(ConnectionHelperTest, DefaultsConnectToTheFirstSerialPort) {
  for (const SerialPortChoice& Port : ListSerialPorts())
    if (IsUsbSerialPath(Port.path, SerialIdFolder()))
      GTEST_SKIP() << "this machine has a USB serial adapter, which the dialog offers first";
  ConnectionHelper Dialog(nullptr);
  EXPECT_EQ(FieldText(Dialog, ConnectionHelper::ComPortFieldId), "1");
  EXPECT_EQ(FieldText(Dialog, ConnectionHelper::HostFieldId), "");
  EXPECT_EQ(FieldText(Dialog, ConnectionHelper::PortFieldId), "10001");
  EXPECT_EQ(Dialog.nConnectMethod, 0u);
  EXPECT_FALSE(Dialog.bSlowBaud);
  EXPECT_EQ(Dialog.nPressed, -1);
  EXPECT_EQ(Dialog.nSuppress, 0);
  EXPECT_EQ(Dialog.GetSize(), wxSize(622, 602));
  EXPECT_EQ(Dialog.GetLabels()[0].text, "Connect");

  EXPECT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectConnect); }), wxID_OK);
  EXPECT_STREQ(Dialog.uri.pText, "serial://COM1:baud19200");
  EXPECT_FALSE(Dialog.bControlDown);
  EXPECT_EQ(Stored("connectmethod"), "0");
  EXPECT_EQ(Stored("comport"), "1");
  EXPECT_EQ(Stored("iphost"), "");
  EXPECT_EQ(Stored("ipport"), "10001");
  EXPECT_EQ(Stored("slowbaud"), "0");
  EXPECT_TRUE(Record.Errors.empty());
}

// The connection dialog's fields and labels are fixed pixels; with larger desktop text (the skin
// font grown as 1.25, 1.5 and 2 times the default 18 points would grow it) the port field still
// shows a whole port number and every label stays inside its place.  The default keeps the
// skin font.
TEST_F(ConnectionHelperTest, FieldsAndLabelsFitWithLargerText) {
  // The shipped background's width, which the "9600" label's place reaches past.
  const int nBackgroundWidth = 600;
  wxImage Narrow(nBackgroundWidth, 590);
  Narrow.SetRGB(wxRect(0, 0, nBackgroundWidth, 590), BackgroundRed.r, BackgroundRed.g,
                BackgroundRed.b);
  ASSERT_TRUE(Narrow.SaveFile(wxString::FromUTF8(sDir + "/ui/Connection Background.png"),
                              wxBITMAP_TYPE_PNG));
  ASSERT_TRUE(LoadAllImages());
  struct Case {
    const char* pszSize;
    bool bShrunk;
  } const aCases[] = {{"18", false}, {"23", true}, {"27", true}, {"36", true}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszSize);
    Setting("connectionhelperfontsize", c.pszSize);
    ConnectionHelper Dialog(nullptr);
    wxTextCtrl& Port = *Dialog.GetField(ConnectionHelper::PortFieldId);
    const wxSize Field = Port.GetSize();
    wxBitmap Scratch(4, 4, 24);
    wxMemoryDC Dc(Scratch);
    wxCoord nWidth = 0, nHeight = 0, nDescent = 0;
    const wxFont Font = Port.GetFont();
    Dc.GetTextExtent("65535", &nWidth, &nHeight, &nDescent, nullptr, &Font);
    EXPECT_LE(nWidth, Field.GetWidth() - ConnectionFieldPadding);
    EXPECT_LE(nHeight - nDescent, Field.GetHeight());
    EXPECT_EQ(Font.GetPointSize() < atoi(c.pszSize), c.bShrunk);
    // The comport entry, beside its box's button, shows a usual device name whole.
    wxTextCtrl& ComPort = *Dialog.GetField(ConnectionHelper::ComPortFieldId);
    const wxFont ComPortFont = ComPort.GetFont();
    Dc.GetTextExtent("/dev/ttyUSB0", &nWidth, &nHeight, &nDescent, nullptr, &ComPortFont);
    EXPECT_LE(nWidth, ComPort.GetSize().GetWidth() - ConnectionFieldPadding);
    // ... and at the skin's own size when that fits, as the other fields do.
    if (!c.bShrunk) {
      EXPECT_EQ(ComPortFont.GetPointSize(), atoi(c.pszSize));
    }

    // Drawn labels: the "Host Address" place is just wide enough at the default size.
    const ConnectionHelperRect& Host = ConnectionHelperRects[ConnectionRectHostLabel];
    const wxImage Image = Render(Dialog);
    const wxRect Beside(Host.x + Host.nWidth, Host.y, nBackgroundWidth - Host.x - Host.nWidth,
                        Host.nHeight);
    int nDark = 0;
    for (int y = Beside.y; y < Beside.GetBottom(); y++)
      for (int x = Beside.x; x < Beside.GetRight(); x++)
        nDark += Image.GetRed(x, y) < 60 && Image.GetGreen(x, y) < 60 && Image.GetBlue(x, y) < 60;
    EXPECT_EQ(nDark, 0) << "label text right of its place";
    // The "9600" label's text ends on the background.
    const ConnectionHelperRect& Baud = ConnectionHelperRects[ConnectionRectSlowBaudLabel];
    int nPast = 0;
    for (int y = Baud.y; y < Baud.y + Baud.nHeight; y++)
      for (int x = nBackgroundWidth; x < Image.GetWidth(); x++)
        nPast += Image.GetRed(x, y) < 60 && Image.GetGreen(x, y) < 60 && Image.GetBlue(x, y) < 60;
    EXPECT_EQ(nPast, 0) << "\"9600\" past the background";
  }
}

// A window manager that frames the dialog takes its frame out of the dialog's size; the inside
// grows back to the background's size, so the buttons at the bottom are not cut off.
TEST_F(ConnectionHelperTest, AFramedDialogGrowsBackToItsBackground) {
  ConnectionHelper Dialog(nullptr);
  const wxSize Wanted(622, 602);
  wxSize Regrown;
  RunModal(Dialog, [&] {
    Dialog.SetClientSize(Wanted - wxSize(2, 25));
    Regrown = Dialog.GetClientSize();
  });
  EXPECT_EQ(Regrown, Wanted);
}

TEST_F(ConnectionHelperTest, ConnectBuildsTheUriOrRefusesTheField) {
  const PseudoTerminal Pty;
  ASSERT_FALSE(Pty.sPath.empty());
  const std::string sPty = Pty.sPath;
  const std::string sPtyUri = "serial://" + sPty + ":baud19200";
  struct Case {
    unsigned nMethod;
    const char* pszComPort;
    const char* pszHost;
    const char* pszPort;
    bool bSlow;
    const char* pszUri; // null: refused, the dialog stays open
    int nShownField;    // a field whose text is checked afterwards
    const char* pszShown;
  } const aCases[] = {
      {0, "3", "", "10001", true, "serial://COM3:baud9600", 7, "3"},
      {0, " com7 ", "", "10001", false, "serial://COM7:baud19200", 7, "7"},
      {0, sPty.c_str(), "", "10001", false, sPtyUri.c_str(), 7, sPty.c_str()},
      {0, "/dev/ttyUSB99", "", "10001", false, nullptr, 7, "/dev/ttyUSB99"},
      {0, "/dev/null", "", "10001", false, nullptr, 7, "/dev/null"},
      {0, "0", "", "10001", false, nullptr, 7, "0"},
      {0, "/etc/passwd", "", "10001", false, nullptr, 7, "/etc/passwd"},
      {0, "3:hw", "", "10001", false, nullptr, 7, "3:hw"},
      // A bad field of the connection not chosen does not stop it.
      {0, "2", "bad host:1", "abc", false, "serial://COM2:baud19200", 9, "abc"},
      {1, "1", "panel.example", "502", false, "tcp://panel.example:502", 9, "502"},
      {1, "1", "  10.0.0.9 ", "0010001", false, "tcp://10.0.0.9:10001", 8, "10.0.0.9"},
      {1, "1", "", "10001", false, "tcp://:10001", 8, ""},
      {1, "xyz", "panel", "23", false, "tcp://panel:23", 7, "xyz"},
      {1, "1", "evil:listen", "10001", false, nullptr, 8, "evil:listen"},
      {1, "1", "host/path", "10001", false, nullptr, 8, "host/path"},
      {1, "1", "panel", "0", false, nullptr, 9, "0"},
      {1, "1", "panel", "70000", false, nullptr, 9, "70000"},
      {1, "1", "panel", "-5", false, nullptr, 9, "-5"},
      {1, "1", "panel", "abc", false, nullptr, 9, "abc"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nMethod << " '" << c.pszComPort << "' '" << c.pszHost
                                    << "' '" << c.pszPort << "'");
    for (const char* pszKey : ConnectionKeys)
      GetUserSettings().Remove(AString(pszKey));
    Record.Errors.clear();
    ConnectionHelper Dialog(nullptr);
    const int nResult = RunModal(Dialog, [&] {
      Dialog.GetField(7)->ChangeValue(wxString::FromUTF8(c.pszComPort));
      Dialog.GetField(8)->ChangeValue(wxString::FromUTF8(c.pszHost));
      Dialog.GetField(9)->ChangeValue(wxString::FromUTF8(c.pszPort));
      Dialog.SetConnectMethod(c.nMethod);
      Dialog.bSlowBaud = c.bSlow;
      ClickRect(Dialog, ConnectionRectConnect);
    });
    EXPECT_EQ(FieldText(Dialog, c.nShownField), c.pszShown);
    if (c.pszUri == nullptr) {
      EXPECT_EQ(nResult, StillOpen);
      EXPECT_EQ(Dialog.uri.nLength, 0);
      ASSERT_EQ(Record.Errors.size(), 1u);
      EXPECT_EQ(Stored("connectmethod"), "<absent>");
      continue;
    }
    EXPECT_EQ(nResult, wxID_OK);
    EXPECT_STREQ(Dialog.uri.pText, c.pszUri);
    EXPECT_TRUE(Record.Errors.empty());
    EXPECT_EQ(Stored("connectmethod"), c.nMethod == 1 ? "1" : "0");
  }
}

// A refusal says what is wrong: for a path that names a device, why that device cannot be used
// now; for text that names no port, host or port number, what to enter.
TEST_F(ConnectionHelperTest, RefusalsSayWhatIsWrong) {
  const PseudoTerminal Held;
  ASSERT_FALSE(Held.sPath.empty());
  const SerialPortHolder Holder(Held.sPath);
  ASSERT_TRUE(Holder.IsHolding());
  struct Case {
    unsigned nMethod;
    int nField;
    std::string sText;
    std::string sStart;
  } const aCases[] = {
      {0, 7, "x", "Please enter a serial port number from 1 to 100000"}, // no /dev/x either
      {0, 7, "/dev/ttyQM-missing",
       "There is no serial device /dev/ttyQM-missing. Is the adapter plugged in?"},
      {0, 7, "null", "/dev/null is not a serial device."},
      {0, 7, Held.sPath, Held.sPath + " is in use by another program."},
      {1, 8, "a:b", "Please enter a host name"},
      {1, 9, "65536", "Please enter a port number from 1 to 65535."},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sText);
    Record.Errors.clear();
    ConnectionHelper Dialog(nullptr);
    const int nResult = RunModal(Dialog, [&] {
      Dialog.GetField(c.nField)->ChangeValue(wxString::FromUTF8(c.sText));
      Dialog.SetConnectMethod(c.nMethod);
      PressEnter(*Dialog.GetField(c.nField));
    });
    EXPECT_EQ(nResult, StillOpen);
    EXPECT_EQ(FieldText(Dialog, c.nField), c.sText);
    ASSERT_EQ(Record.Errors.size(), 1u);
    EXPECT_EQ(Record.Errors[0].rfind(c.sStart, 0), 0u) << Record.Errors[0];
  }
}

// The comport field offers the system's ports with the adapters' stable names, starts with the
// first adapter when no port was saved, shows the whole name of what it holds below it, and
// reads the ports again when its list opens.
TEST_F(ConnectionHelperTest, PortListOffersTheAdaptersAndShowsTheWholeName) {
  const PseudoTerminal First;
  const PseudoTerminal Second;
  const PseudoTerminal Later;
  ASSERT_FALSE(First.sPath.empty());
  ASSERT_FALSE(Second.sPath.empty());
  ASSERT_FALSE(Later.sPath.empty());
  namespace fs = std::filesystem;
  const std::string sIds = Folder("by-id");
  const std::string sFirst = sIds + "/usb-Maker_A_USB_UART_A50285BI-if00-port0";
  const std::string sSecond = sIds + "/usb-Maker_B_Dual_Serial_Controller_0042-if01-port1";
  fs::create_symlink(First.sPath, sFirst);
  fs::create_symlink(Second.sPath, sSecond);
  Setting("serialidfolder", sIds.c_str());
  if (!ListSerialPorts().empty() &&
      IsUsbSerialPath(ListSerialPorts()[0].path, AString(sIds.c_str())) &&
      std::string(ListSerialPorts()[0].path.pText) != sFirst)
    GTEST_SKIP() << "this machine has a USB serial adapter, which is offered first: "
                 << ListSerialPorts()[0].path.pText;

  ConnectionHelper Dialog(nullptr);
  SerialPortBox& Box = *Dialog.GetComPortBox();
  ASSERT_TRUE(Box.WaitForPorts(10000));
  EXPECT_EQ(FieldText(Dialog, 7), sFirst);
  ASSERT_GE(Box.GetCount(), 2u);
  EXPECT_EQ(Box.GetString(0).utf8_string(), sFirst);
  EXPECT_EQ(Box.GetString(1).utf8_string(), sSecond);

  // The lines below the field: the whole path, then what the port is.
  const auto Shown = [&Dialog] {
    std::string sJoined;
    for (const wxString& Line : Dialog.GetComPortName())
      sJoined += Line.utf8_string() + "|";
    return sJoined;
  };
  const auto Whole = [&Dialog] {
    const wxArrayString& Lines = Dialog.GetComPortName();
    std::string sPath;
    for (size_t i = 0; i + 1 < Lines.size(); i++)
      sPath += Lines[i].utf8_string();
    return sPath;
  };
  EXPECT_GT(Dialog.GetComPortName().size(), 2u) << Shown(); // too long for one line
  EXPECT_EQ(Whole(), sFirst) << Shown();
  EXPECT_EQ(Dialog.GetComPortName().Last().utf8_string(), First.sPath);
  struct Case {
    std::string sTyped;
    std::string sFirstLine; // empty: nothing is shown
  } const aCases[] = {
      {"1", "/dev/ttyS0"},
      {" com3 ", "/dev/ttyS2"},
      {First.sPath.substr(5), First.sPath}, // a name under /dev/
      {"3:hw", ""},
      {"", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.sTyped);
    Dialog.GetField(7)->SetValue(wxString::FromUTF8(c.sTyped));
    if (c.sFirstLine.empty())
      EXPECT_TRUE(Dialog.GetComPortName().empty()) << Shown();
    else
      EXPECT_EQ(Dialog.GetComPortName()[0].utf8_string(), c.sFirstLine) << Shown();
  }

  // An adapter plugged in while the dialog is open is offered once the list has opened, and
  // what the user typed stays.
  const std::string sLater = sIds + "/usb-Maker_Late-if00";
  fs::create_symlink(Later.sPath, sLater);
  const unsigned nBefore = Box.GetCount();
  Dialog.GetField(7)->SetValue("5");
  int nResult = RunModal(Dialog, [&] {
    Box.ShowPopup();
    Box.HidePopup();
    EXPECT_TRUE(Box.WaitForPorts(10000));
  });
  EXPECT_EQ(nResult, StillOpen);
  EXPECT_EQ(Box.GetCount(), nBefore + 1);
  EXPECT_NE(Box.FindString(wxString::FromUTF8(sLater)), wxNOT_FOUND);
  EXPECT_EQ(Dialog.GetField(7)->GetValue(), "5");

  // A picked port connects under its stable name, which is what is saved.
  nResult = RunModal(Dialog, [&] {
    Dialog.GetField(7)->SetValue(wxString::FromUTF8(sSecond));
    EXPECT_EQ(Whole(), sSecond) << Shown();
    ClickRect(Dialog, ConnectionRectConnect);
  });
  EXPECT_EQ(nResult, wxID_OK);
  EXPECT_EQ(Dialog.uri.pText, "serial://" + sSecond + ":baud19200");
  EXPECT_EQ(Stored("comport"), sSecond);
}

// Holds every listing of the serial ports until released (or for 10 s at most).
class ListingHold {
public:
  ListingHold() {
    bHeld = true;
    SetSerialListingHook(Wait);
  }
  ~ListingHold() {
    Release();
    SetSerialListingHook(nullptr);
  }
  void Release() {
    const std::lock_guard<std::mutex> Lock(mutex);
    bHeld = false;
    released.notify_all();
  }

private:
  static void Wait() {
    std::unique_lock<std::mutex> Lock(mutex);
    released.wait_for(Lock, std::chrono::seconds(10), [] { return !bHeld; });
  }
  static inline std::mutex mutex;
  static inline std::condition_variable released;
  static inline bool bHeld{false};
};

// The ports are listed apart from the dialog: while the system has not answered, the dialog
// opens, answers the mouse and closes, with its list empty and nothing said about the ports
// but what the typed number names; the answer fills the list later.
TEST_F(ConnectionHelperTest, DialogAnswersWhileThePortsAreListed) {
  ListingHold Hold;
  ConnectionHelper Dialog(nullptr);
  SerialPortBox& Box = *Dialog.GetComPortBox();
  EXPECT_TRUE(Box.IsListing());
  EXPECT_EQ(Box.GetCount(), 0u);
  EXPECT_EQ(FieldText(Dialog, 7), "1");
  ASSERT_EQ(Dialog.GetComPortName().size(), 1u);
  EXPECT_EQ(Dialog.GetComPortName()[0], "/dev/ttyS0");
  EXPECT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectCancel); }), wxID_CANCEL);
  EXPECT_TRUE(Box.IsListing());
  Hold.Release();
  EXPECT_TRUE(Box.WaitForPorts(10000));
  EXPECT_FALSE(Box.IsListing());
}

// A long device path is cut after its separators into lines that fit, and cut short with an
// ellipsis when it needs more lines than it may have.
TEST(ConnectionFields, LongDevicePathsWrapAtTheirSeparators) {
  wxBitmap Scratch(1, 1);
  wxMemoryDC Dc(Scratch);
  Dc.SetFont(wxFont(wxFontInfo(9)));
  const wxString Path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const int nWidth = Dc.GetTextExtent("/dev/serial/by-id/usb-FTDI_").GetWidth();
  const wxArrayString Lines = WrapDevicePath(Dc, Path, nWidth, 5);
  ASSERT_GE(Lines.size(), 2u);
  wxString Joined;
  for (size_t i = 0; i < Lines.size(); i++) {
    SCOPED_TRACE(Lines[i].utf8_string());
    EXPECT_LE(Dc.GetTextExtent(Lines[i]).GetWidth(), nWidth);
    if (i + 1 < Lines.size()) {
      EXPECT_NE(wxString("/-_.").find(Lines[i].Last()), wxString::npos);
    }
    Joined += Lines[i];
  }
  EXPECT_EQ(Joined, Path);
  EXPECT_EQ(Lines[0], "/dev/serial/by-id/usb-FTDI_");

  const wxArrayString Two = WrapDevicePath(Dc, Path, nWidth, 2);
  ASSERT_EQ(Two.size(), 2u);
  EXPECT_EQ(Two[0], Lines[0]);
  EXPECT_LE(Dc.GetTextExtent(Two[1]).GetWidth(), nWidth);
  EXPECT_TRUE(Two[1].EndsWith("...") || Two[1].EndsWith(wxString::FromUTF8("\xe2\x80\xa6")))
      << Two[1].utf8_string();
  // No separator in reach: the line ends where the width does.
  const wxArrayString Plain =
      WrapDevicePath(Dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ",
                     Dc.GetTextExtent("ABCDEFGHIJ").GetWidth(), 9);
  EXPECT_EQ(Plain[0], "ABCDEFGHIJ");
}

TEST_F(ConnectionHelperTest, SettingsAreReadAndWrittenBack) {
  const PseudoTerminal Pty;
  ASSERT_FALSE(Pty.sPath.empty());
  const std::string sPty = Pty.sPath;
  struct Case {
    const char* pszMethod;
    const char* pszComPort;
    const char* pszPort;
    unsigned nWantMethod;
    const char* pszWantComPort;
    const char* pszWantPort;
  } const aCases[] = {
      {"1", "4", "70000", 1, "4", "65535"},
      {"7", "0", "0", 1, "1", "1"},
      {"0", sPty.c_str(), "-5", 0, sPty.c_str(), "65535"},
      {"0", "/dev/tty USB1", "-5", 0, "1", "65535"},
      {"0", "junk", "abc", 0, "1", "1"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.pszMethod << " " << c.pszComPort << " " << c.pszPort);
    Seed("connectmethod", c.pszMethod);
    Seed("comport", c.pszComPort);
    Seed("iphost", "panel.local");
    Seed("ipport", c.pszPort);
    Seed("slowbaud", "1");
    ConnectionHelper Dialog(nullptr);
    EXPECT_EQ(Dialog.nConnectMethod, c.nWantMethod);
    EXPECT_TRUE(Dialog.bSlowBaud);
    EXPECT_EQ(FieldText(Dialog, 7), c.pszWantComPort);
    EXPECT_EQ(FieldText(Dialog, 8), "panel.local");
    EXPECT_EQ(FieldText(Dialog, 9), c.pszWantPort);
    ASSERT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectConnect); }), wxID_OK);
    EXPECT_EQ(Stored("connectmethod"), c.nWantMethod == 1 ? "1" : "0");
    EXPECT_EQ(Stored("comport"), c.pszWantComPort);
    EXPECT_EQ(Stored("iphost"), "panel.local");
    EXPECT_EQ(Stored("ipport"), c.pszWantPort);
    EXPECT_EQ(Stored("slowbaud"), "1");
  }

  // A saved device that is unplugged stays in its field; connecting to it is refused.
  Seed("connectmethod", "0");
  Seed("comport", "/dev/ttyUSB1");
  Record.Errors.clear();
  ConnectionHelper Dialog(nullptr);
  EXPECT_EQ(FieldText(Dialog, 7), "/dev/ttyUSB1");
  EXPECT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectConnect); }), StillOpen);
  EXPECT_EQ(Record.Errors.size(), 1u);
  EXPECT_EQ(Stored("comport"), "/dev/ttyUSB1");
}

TEST_F(ConnectionHelperTest, ButtonsActOnlyOnReleaseOverThem) {
  ConnectionHelper Dialog(nullptr);
  const wxPoint Connect = Inside(ConnectionRectConnect);
  const int nResult = RunModal(Dialog, [&] {
    SendMouse(Dialog, wxEVT_LEFT_DOWN, Connect.x, Connect.y);
    EXPECT_EQ(Dialog.nPressed, ConnectionRectConnect);
    EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectConnect), SelectedBlue);
    // Moved off: the pressed look goes; released there: nothing happens.
    SendMouse(Dialog, wxEVT_MOTION, 300, 20);
    EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectConnect), BackgroundRed);
    SendMouse(Dialog, wxEVT_LEFT_UP, 300, 20);
    EXPECT_EQ(Dialog.nPressed, -1);
    EXPECT_FALSE(Dialog.HasCapture());
    // A press elsewhere that ends over the button does nothing either.
    SendMouse(Dialog, wxEVT_LEFT_DOWN, 300, 20);
    SendMouse(Dialog, wxEVT_LEFT_UP, Connect.x, Connect.y);
  });
  EXPECT_EQ(nResult, StillOpen);
  EXPECT_EQ(Dialog.uri.nLength, 0);
}

// The dialog has no caption bar: a drag of its header, the band above the serial area, moves
// it with the pointer; a press on a button or an area does not.
TEST_F(ConnectionHelperTest, ADragOfTheHeaderMovesTheDialog) {
  ConnectionHelper Dialog(nullptr); // fills the rectangle table
  struct Case {
    const char* pszName;
    wxPoint At;
    bool bHeader;
  } const Cases[] = {
      {"left of the Language button", {60, 40}, true},
      {"just above the serial area", {300, 106}, true},
      {"the Language button", Inside(ConnectionRectLanguage), false},
      {"the serial area", Inside(ConnectionRectSerial), false},
      {"between the two areas", {100, 300}, false},
  };
  RunModal(Dialog, [&] {
    for (const Case& c : Cases) {
      SCOPED_TRACE(c.pszName);
      EXPECT_EQ(IsConnectionHeader(c.At.x, c.At.y), c.bHeader);
      SendMouse(Dialog, wxEVT_LEFT_DOWN, c.At.x, c.At.y);
      EXPECT_EQ(Dialog.GetPlacement().IsDragging(), c.bHeader);
      // Released where nothing is, so that no button acts.
      SendMouse(Dialog, wxEVT_LEFT_UP, 5, 580);
      EXPECT_FALSE(Dialog.GetPlacement().IsDragging());
      EXPECT_FALSE(Dialog.HasCapture());
    }

    // The move follows the pointer on the screen, whatever point of the dialog the event names.
    const wxPoint Start = Dialog.GetPosition();
    Dialog.WarpPointer(60, 40);
    SendMouse(Dialog, wxEVT_LEFT_DOWN, 60, 40);
    EXPECT_TRUE(Dialog.HasCapture());
    Dialog.WarpPointer(95, 65);
    SendMouse(Dialog, wxEVT_MOTION, 60, 40);
    SendMouse(Dialog, wxEVT_LEFT_UP, 60, 40);
    EXPECT_EQ(Dialog.GetPosition(), Start + wxPoint(35, 25));
    EXPECT_EQ(Dialog.nPressed, -1);
  });
  EXPECT_EQ(Dialog.uri.nLength, 0);
}

TEST_F(ConnectionHelperTest, CancelEndsAtOnceAndConnectRemembersCtrl) {
  {
    ConnectionHelper Dialog(nullptr);
    const wxPoint Cancel = Inside(ConnectionRectCancel);
    EXPECT_EQ(RunModal(Dialog,
                       [&] {
                         SendMouse(Dialog, wxEVT_LEFT_DCLICK, Cancel.x, Cancel.y);
                         // The rest of a double click after the dialog ended changes nothing.
                         Click(Dialog, Cancel.x, Cancel.y);
                         SendMouse(Dialog, wxEVT_LEFT_DCLICK, Cancel.x, Cancel.y);
                       }),
              wxID_CANCEL);
    EXPECT_EQ(Dialog.uri.nLength, 0);
    EXPECT_EQ(Stored("connectmethod"), "<absent>");
  }
  {
    ConnectionHelper Dialog(nullptr);
    EXPECT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectConnect, true); }), wxID_OK);
    EXPECT_TRUE(Dialog.bControlDown);
  }
}

// The key as the toolkit hands it to the dialog before the focused field sees it.
void SendCharHook(ConnectionHelper& Dialog, int nKeyCode) {
  wxKeyEvent Event(wxEVT_CHAR_HOOK);
  Event.m_keyCode = nKeyCode;
  Event.SetEventObject(&Dialog);
  Dialog.GetEventHandler()->ProcessEvent(Event);
}

TEST_F(ConnectionHelperTest, EscapeCancelsAndOtherKeysReachTheFields) {
  {
    ConnectionHelper Dialog(nullptr);
    EXPECT_EQ(RunModal(Dialog, [&] { SendCharHook(Dialog, 'A'); }), StillOpen);
  }
  {
    ConnectionHelper Dialog(nullptr);
    EXPECT_EQ(RunModal(Dialog, [&] { SendCharHook(Dialog, WXK_ESCAPE); }), wxID_CANCEL);
    EXPECT_EQ(Dialog.uri.nLength, 0);
    EXPECT_EQ(Stored("connectmethod"), "<absent>");
  }
}

TEST_F(ConnectionHelperTest, AreasAndCheckBoxShowTheChoice) {
  ConnectionHelper Dialog(nullptr);
  RunModal(Dialog, [&] {
    wxImage Image = Render(Dialog);
    EXPECT_EQ(PixelIn(Image, ConnectionRectSerial), SelectedBlue);
    EXPECT_EQ(PixelIn(Image, ConnectionRectTcp), BackgroundRed);
    EXPECT_EQ(PixelIn(Image, ConnectionRectSlowBaud), CheckClear);

    ClickRect(Dialog, ConnectionRectTcp);
    EXPECT_EQ(Dialog.nConnectMethod, 1u);
    const wxPoint Check = Inside(ConnectionRectSlowBaud);
    SendMouse(Dialog, wxEVT_LEFT_DOWN, Check.x, Check.y);
    Image = Render(Dialog);
    EXPECT_EQ(PixelIn(Image, ConnectionRectSerial), BackgroundRed);
    EXPECT_EQ(PixelIn(Image, ConnectionRectTcp), SelectedBlue);
    EXPECT_EQ(PixelIn(Image, ConnectionRectSlowBaud), CheckClearPressed);
    SendMouse(Dialog, wxEVT_LEFT_UP, Check.x, Check.y);
    EXPECT_TRUE(Dialog.bSlowBaud);
    EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectSlowBaud), CheckSet);
    SendMouse(Dialog, wxEVT_LEFT_DOWN, Check.x, Check.y);
    EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectSlowBaud), CheckSetPressed);
    SendMouse(Dialog, wxEVT_LEFT_UP, Check.x, Check.y);
    EXPECT_FALSE(Dialog.bSlowBaud);
  });
}

TEST_F(ConnectionHelperTest, TypingAndClickingChooseTheMethodAndEnterConnects) {
  {
    ConnectionHelper Dialog(nullptr);
    RunModal(Dialog, [&] {
      Dialog.GetField(8)->SetValue("panel"); // as if typed
      EXPECT_EQ(Dialog.nConnectMethod, 1u);
      EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectSerial), BackgroundRed);
      SendMouse(*Dialog.GetField(7), wxEVT_LEFT_DOWN, 2, 2);
      EXPECT_EQ(Dialog.nConnectMethod, 0u);
      Dialog.GetField(9)->SetValue("2000");
      EXPECT_EQ(Dialog.nConnectMethod, 1u);
      Dialog.GetField(7)->SetValue("5");
      EXPECT_EQ(Dialog.nConnectMethod, 0u);
      SendMouse(*Dialog.GetField(9), wxEVT_LEFT_DOWN, 2, 2);
      EXPECT_EQ(Dialog.nConnectMethod, 1u);
    });
  }
  struct Case {
    int nField;
    const char* pszUri;
  } const aCases[] = {
      {7, "serial://COM1:baud19200"},
      {8, "tcp://:10001"},
      {9, "tcp://:10001"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nField);
    ConnectionHelper Dialog(nullptr);
    EXPECT_EQ(RunModal(Dialog, [&] { PressEnter(*Dialog.GetField(c.nField)); }), wxID_OK);
    EXPECT_STREQ(Dialog.uri.pText, c.pszUri);
  }
}

// Runs the toolkit's events until Done holds or nMs have passed.
void WaitFor(const std::function<bool()>& Done, int nMs) {
  for (int i = 0; i < nMs / 5 && !Done(); i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

// Keys typed one after another into the comport field all stay there: taking the focus again
// after each would select the field's text, and the next key would replace it.  Real key
// presses, as only they show it; they go where the pointer is.
TEST_F(ConnectionHelperTest, TypingIntoThePortBoxKeepsEveryKey) {
  ConnectionHelper Dialog(nullptr);
  std::string sTyped;
  RunModal(Dialog, [&] {
    wxTextCtrl& Entry = *Dialog.GetField(7);
    const wxRect Place = Entry.GetScreenRect();
    wxUIActionSimulator Input;
    Input.MouseMove(Place.GetRight() - 4, Place.y + Place.height / 2);
    Input.MouseClick();
    WaitFor([] { return false; }, 200);
    Entry.SetInsertionPointEnd();
    Input.Text("/dev");
    WaitFor([&Entry] { return Entry.GetValue().length() >= 5; }, 2000);
    sTyped = Entry.GetValue().utf8_string();
  });
  if (sTyped == "1")
    GTEST_SKIP() << "the keys went to another window on this display";
  EXPECT_EQ(sTyped, "1/dev");
}

// An editor's UTF-8 byte-order mark before the title line hides neither the file nor the
// title, and is not shown as part of it.
TEST_F(ConnectionHelperTest, ADemoFileWithAByteOrderMarkKeepsItsTitle) {
  WriteDemo("quillmardemo-m.txt", "\xEF\xBB\xBF#title Marked\r\n0.0 version 0 0 0 32 0\n");
  WriteDemo("quillmardemo-n.txt", "\xEF\xBB\xBF"
                                  "0.0 version 0 0 0 32 0\n");
  ConnectionHelper Dialog(nullptr);
  ASSERT_EQ(Dialog.GetDemoTitles().GetCount(), 1u);
  EXPECT_EQ(Dialog.GetDemoTitles()[0], "Marked");
}

TEST_F(ConnectionHelperTest, DemoFilesAreOfferedByTitle) {
  WriteDemo("quillmardemo-b.txt", "#title  Shop floor\n0.0 version 0 0 0 32 0\n");
  WriteDemo("quillmardemo-A.txt", "#title 'Front door'  and \"yard\"\r\nmore\n");
  WriteDemo("quillmardemo-c.txt", "#Title Wrong case\n");
  WriteDemo("quillmardemo-d.txt", "");
  WriteDemo("quillmardemo-e.txt", "0.0 version\n#title Too late\n");
  WriteDemo("other.txt", "#title Not a demonstration\n");
  WriteDemo("quillmardemo-f.txt.bak", "#title Wrong extension\n");
  std::filesystem::create_directory(sDemoDir + "/quillmardemo-dir.txt");
  ASSERT_EQ(mkfifo((sDemoDir + "/quillmardemo-pipe.txt").c_str(), 0600), 0);

  ConnectionHelper Dialog(nullptr);
  ASSERT_EQ(Dialog.GetDemoTitles().GetCount(), 2u);
  EXPECT_EQ(Dialog.GetDemoTitles()[0], "'Front door'  and \"yard\"");
  EXPECT_EQ(Dialog.GetDemoTitles()[1], "Shop floor");
  ASSERT_EQ(Dialog.GetDemoFiles().GetCount(), 2u);
  EXPECT_STREQ(static_cast<AString*>(Dialog.GetDemoFiles().GetAt(1))->pText, "quillmardemo-b.txt");

  // Cancelling the choice keeps the dialog open; a choice ends it with the file as the URI.
  Record.nAnswer = -1;
  EXPECT_EQ(RunModal(Dialog,
                     [&] {
                       EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectDemo),
                                 BackgroundCancelGreen);
                       const wxPoint Demo = Inside(ConnectionRectDemo);
                       SendMouse(Dialog, wxEVT_LEFT_DOWN, Demo.x, Demo.y);
                       EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectDemo), SelectedCancelCyan);
                       SendMouse(Dialog, wxEVT_LEFT_UP, Demo.x, Demo.y);
                     }),
            StillOpen);
  EXPECT_EQ(Record.nCalls, 1);
  EXPECT_EQ(Record.sMessage, "Please Select Demo:");
  EXPECT_EQ(Record.sCaption, "Demo");
  EXPECT_EQ(Record.Titles, (std::vector<std::string>{"'Front door'  and \"yard\"", "Shop floor"}));

  Record.nAnswer = 1;
  EXPECT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectDemo); }), wxID_OK);
  EXPECT_STREQ(Dialog.uri.pText, "quillmardemo-b.txt");
  EXPECT_EQ(Stored("connectmethod"), "<absent>");
}

// The shipped demonstrations' titles are offered in the user's language; a title the catalogue
// does not know is offered as it is written.
TEST_F(ConnectionHelperTest, DemoTitlesAreOfferedInTheUsersLanguage) {
  WriteDemo("quillmardemo-a.txt", "#title An extended panel: keyfobs and a second expander\n");
  WriteDemo("quillmardemo-b.txt", "#title Shop floor\n");
  ShippedGermanLocale German;
  ASSERT_TRUE(German.IsInstalled());
  ConnectionHelper Dialog(nullptr);
  ASSERT_EQ(Dialog.GetDemoTitles().GetCount(), 2u);
  EXPECT_EQ(Dialog.GetDemoTitles()[0].utf8_string(),
            "Eine erweiterte Zentrale: Handsender und eine zweite Erweiterung");
  EXPECT_EQ(Dialog.GetDemoTitles()[1], "Shop floor");
}

TEST_F(ConnectionHelperTest, WithoutDemoFilesTheDemoButtonIsAbsent) {
  WriteDemo("quillmardemo-x.txt", "#Title Not offered\n");
  ConnectionHelper Dialog(nullptr);
  EXPECT_EQ(Dialog.GetDemoTitles().GetCount(), 0u);
  EXPECT_EQ(RunModal(Dialog,
                     [&] {
                       EXPECT_EQ(PixelIn(Render(Dialog), ConnectionRectDemo), BackgroundRed);
                       ClickRect(Dialog, ConnectionRectDemo);
                       EXPECT_EQ(Dialog.nPressed, -1);
                     }),
            StillOpen);
  EXPECT_EQ(Record.nCalls, 0);

  // A file that appears while the dialog is open is found by the next scan.
  WriteDemo("quillmardemo-y.txt", "#title Late\n");
  Dialog.ScanDemoFiles();
  EXPECT_EQ(Dialog.GetDemoTitles().GetCount(), 1u);
}

TEST_F(ConnectionHelperTest, LanguageButtonAsksAgain) {
  struct LanguageRecord {
    int nCalls{0};
  } Language;
  LanguagePrompts Prompts;
  Prompts.pChoose = [](wxWindow*, const wxString&, const wxString&, const wxArrayString&,
                       void* pContext) {
    static_cast<LanguageRecord*>(pContext)->nCalls++;
    return -1;
  };
  Prompts.pReportError = [](const wxString&, const wxString&, void*) {};
  Prompts.pContext = &Language;
  SetLanguagePrompts(&Prompts);
  Seed("locale", "57");
  ConnectionHelper Dialog(nullptr);
  EXPECT_EQ(RunModal(Dialog, [&] { ClickRect(Dialog, ConnectionRectLanguage); }), StillOpen);
  SetLanguagePrompts(nullptr);
  GetUserSettings().Remove(AString("locale"));
  EXPECT_EQ(Language.nCalls, 1);
  EXPECT_EQ(Dialog.GetLabels()[3].text, "Language");
}

// Pictures from a user's image folder may be smaller than the dialog's table: only what they
// cover is drawn, and the toolkit is never asked for a part outside them.
TEST_F(ConnectionHelperTest, SmallPicturesAreDrawnWithoutReadingPastThem) {
  WritePng(sDir + "/ui", "Connection Background", 200, 40, BackgroundRed);
  WritePng(sDir + "/ui", "Connection Background (Selected)", 300, 540, SelectedBlue);
  ResetImageStore();
  ASSERT_TRUE(LoadAllImages());
  WriteDemo("quillmardemo-a.txt", "#title A\n");
  ConnectionHelper Dialog(nullptr);
  EXPECT_EQ(Dialog.GetSize(), wxSize(202, 42));
  RunModal(Dialog, [&] {
    const wxPoint Connect = Inside(ConnectionRectConnect);
    SendMouse(Dialog, wxEVT_LEFT_DOWN, Connect.x, Connect.y);
    const wxImage Image = Render(Dialog);
    EXPECT_EQ(PixelIn(Image, ConnectionRectSerial), SelectedBlue);
    // The selected picture ends at x 300: the Connect button's part of it is not there.
    EXPECT_EQ(PixelAt(Image, Connect.x, Connect.y), g_PrimaryColour);
    SendMouse(Dialog, wxEVT_LEFT_UP, 0, 0);
  });
}

} // namespace
