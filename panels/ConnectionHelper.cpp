#include "panels/ConnectionHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/choicdlg.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lib/DirList.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/misc.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Skin.h"
#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"

ConnectionHelperRect ConnectionHelperRects[ConnectionHelperRectCount];

namespace {

constexpr int MaxComPort = 100000; // the highest "COMn" the serial channel takes
constexpr int MaxHostLength = 253;

// Words of the title line: quotes of both kinds and backslash escapes hold a word together.
constexpr unsigned TitleWordFlags = 1 | 2 | 8;

ConnectionPrompts g_Prompts;

const wxBitmap& NamedImage(const char* pszName) {
  const int nIndex = FindImageIndex(pszName);
  return GetImage(nIndex < 0 ? HiddenImage : static_cast<uint32_t>(nIndex));
}

wxSize BitmapSize(const wxBitmap& Bitmap) {
  return Bitmap.IsOk() ? Bitmap.GetSize() : wxSize(0, 0);
}

bool AllDigits(const AString& Text) {
  if (Text.nLength <= 0)
    return false;
  for (int i = 0; i < Text.nLength; i++)
    if (Text.pText[i] < '0' || Text.pText[i] > '9')
      return false;
  return true;
}

// Plain decimal digits with a value from 1 to nMax.
bool ParseNumber(const AString& Text, int nMax, int& nValue) {
  // Counted here rather than by the string's number reader, which takes a leading 0 or a
  // suffix as part of a literal.
  if (!AllDigits(Text) || Text.nLength > 9)
    return false;
  int n = 0;
  for (int i = 0; i < Text.nLength; i++)
    n = n * 10 + (Text.pText[i] - '0');
  if (n < 1 || n > nMax)
    return false;
  nValue = n;
  return true;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// The device path a serial field names: an absolute path as it stands, any other name under
// /dev/.  A ':' would end the port name in the URI and start its options, so it is refused,
// and so are blanks and control characters.
bool SerialDevicePath(const AString& Trimmed, AString& Path) {
  if (Trimmed.nLength == 0)
    return false;
  for (int n = 0; n < Trimmed.nLength; n++) {
    const unsigned char c = static_cast<unsigned char>(Trimmed.pText[n]);
    if (c <= ' ' || c == 0x7F || c == ':')
      return false;
  }
  Path = Trimmed.pText[0] == '/' ? Trimmed : AString("/dev/") + Trimmed;
  return true;
}

// Whether the path opens as a terminal: a character device that is a tty, whatever it is
// called (/dev/ttyUSB0, /dev/serial/by-id/..., /dev/rfcomm0, a pseudo-terminal).  The device
// is opened without becoming the controlling terminal and without waiting for a carrier.
bool IsTerminalDevice(const char* pszPath) {
  struct stat Info {};
  if (stat(pszPath, &Info) != 0 || !S_ISCHR(Info.st_mode))
    return false;
  const int nFd = open(pszPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (nFd < 0) {
    DebugPrint("Unable to open '%s' to check it: %s\n", pszPath, strerror(errno));
    return false;
  }
  const bool bTerminal = isatty(nFd) != 0;
  close(nFd);
  return bTerminal;
}

void ReportRefusal(wxWindow* pParent, const wxString& Message) {
  const wxString Caption = Translate("Connection Setup");
  if (g_Prompts.pReportError != nullptr) {
    g_Prompts.pReportError(pParent, Message, Caption, g_Prompts.pContext);
    return;
  }
  wxMessageBox(Message, Caption, wxOK | wxICON_ERROR, pParent);
}

bool IsRegularFile(const char* pszPath) {
  struct stat Info {};
  return stat(pszPath, &Info) == 0 && S_ISREG(Info.st_mode);
}

} // namespace

// Only regular files are opened: a pipe of the name would hold the window until something
// wrote to it.
bool ReadDemoTitle(const AString& Path, AString& Title) {
  if (!IsRegularFile(Path.pText))
    return false;
  AStdFile File;
  if (!File.Open(Path.pText, "r"))
    return false;
  AString Line;
  const bool bRead = Line.ReadLine(File) >= 0;
  File.Close();
  if (!bRead)
    return false;
  // An editor's UTF-8 byte-order mark before the first line is not part of it.
  const int nMark = int(Utf8ByteOrderMarkLength(Line.pText, size_t(Line.nLength)));
  if (Line.nLength < nMark + 6 || strncmp(Line.pText + nMark, "#title", 6) != 0)
    return false;
  Title = Line.Mid(nMark + 6).Words(0, AString::AllWords, TitleWordFlags);
  return true;
}

// ---- the rectangle table ------------------------------------------------------------------

void FillConnectionHelperRects(int nCheckWidth, int nCheckHeight) {
  const ConnectionHelperRect aTable[ConnectionHelperRectCount] = {
      {27, 107, 272, 185},                         // serial area
      {27, 316, 272, 185},                         // TCP area
      {408, 530, 183, 48},                         // Connect
      {215, 530, 183, 48},                         // Cancel
      {406, 16, 183, 48},                          // Language
      {18, 530, 183, 48},                          // Demo
      {493, 235, nCheckWidth, nCheckHeight},       // 9600 check box
      {485, 169, 88, 46},                          // comport field frame
      {329, 355, 242, 46},                         // host field frame
      {470, 440, 102, 46},                         // port field frame
      {318, 169, 163, 45},                         // "Comport"
      {nCheckWidth + 498, 235, 163, nCheckHeight}, // "9600"
      {329, 317, 241, 45},                         // "Host Address"
      {329, 440, 134, 45},                         // "Port"
  };
  std::copy(std::begin(aTable), std::end(aTable), ConnectionHelperRects);
}

int FindConnectionHotRect(int nX, int nY, bool bDemoOffered) {
  for (int i = 0; i < ConnectionHotRectCount; i++) {
    if (i == ConnectionRectDemo && !bDemoOffered)
      continue;
    if (ConnectionHelperRects[i].Contains(nX, nY))
      return i;
  }
  return -1;
}

// ---- field values -------------------------------------------------------------------------

wxString ToWxText(const AString& Text) {
  if (Text.nLength <= 0)
    return wxString();
  const wxString Converted = wxString::FromUTF8(Text.pText, static_cast<size_t>(Text.nLength));
  if (!Converted.empty())
    return Converted;
  wxString Bytes;
  Bytes.reserve(static_cast<size_t>(Text.nLength));
  for (int i = 0; i < Text.nLength; i++)
    Bytes += static_cast<wxUniChar>(static_cast<unsigned char>(Text.pText[i]));
  return Bytes;
}

AString ToAString(const wxString& Text) {
  const wxScopedCharBuffer Utf8 = Text.utf8_str();
  return AString(Utf8.data(), static_cast<int>(Utf8.length()));
}

bool ParseConnectionHost(const AString& Text, AString& Host) {
  const AString Trimmed = Text.Trim();
  if (Trimmed.nLength > MaxHostLength)
    return false;
  if (Trimmed.nLength > 0 && (Trimmed.pText[0] == '-' || Trimmed.pText[0] == '.'))
    return false;
  for (int i = 0; i < Trimmed.nLength; i++)
    if (!IsHostCharacter(Trimmed.pText[i]))
      return false;
  Host = Trimmed;
  return true;
}

bool ParseConnectionPort(const AString& Text, int& nPort) {
  return ParseNumber(Text.Trim(), 65535, nPort);
}

bool ParseConnectionSerialPort(const AString& Text, int& nComPort, AString& Device) {
  const AString Trimmed = Text.Trim();
  if (ParseNumber(Trimmed, MaxComPort, nComPort)) {
    Device = AString();
    return true;
  }
  if (Trimmed.nLength > 3 && AsciiCompareNoCaseN(Trimmed.pText, "COM", 3) == 0) {
    if (!ParseNumber(Trimmed.Mid(3), MaxComPort, nComPort))
      return false;
    Device = AString();
    return true;
  }
  AString Path;
  if (!SerialDevicePath(Trimmed, Path) || !IsTerminalDevice(Path.pText))
    return false;
  Device = Path;
  return true;
}

AString MakeSerialUri(int nComPort, const AString& Device, bool bSlowBaud) {
  const unsigned nBaud = bSlowBaud ? 9600u : 19200u;
  if (Device.nLength > 0)
    return AString::Formatify("serial://%s:baud%u", Device.pText, nBaud);
  return AString::Formatify("serial://COM%u:baud%u", static_cast<unsigned>(nComPort), nBaud);
}

AString MakeTcpUri(const AString& Host, int nPort) {
  return AString::Formatify("tcp://%s:%u", Host.nLength > 0 ? Host.pText : "",
                            static_cast<unsigned>(nPort));
}

void SetConnectionPrompts(const ConnectionPrompts* pPrompts) {
  g_Prompts = pPrompts != nullptr ? *pPrompts : ConnectionPrompts{};
}

// ---- the dialog ---------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(ConnectionHelper, wxDialog)
  EVT_PAINT(ConnectionHelper::OnPaint)
  EVT_SIZE(ConnectionHelper::OnSize)
  EVT_LEFT_DCLICK(ConnectionHelper::OnLeftDoubleClick)
  EVT_LEFT_DOWN(ConnectionHelper::OnLeftDown)
  EVT_LEFT_UP(ConnectionHelper::OnLeftUp)
  EVT_RIGHT_DOWN(ConnectionHelper::OnRightButton)
  EVT_RIGHT_UP(ConnectionHelper::OnRightButton)
  EVT_MOTION(ConnectionHelper::OnMotion)
  EVT_MOUSE_CAPTURE_LOST(ConnectionHelper::OnCaptureLost)
  EVT_CHAR_HOOK(ConnectionHelper::OnCharHook)
  EVT_TEXT(ConnectionHelper::ComPortFieldId, ConnectionHelper::OnComPortText)
  EVT_TEXT(ConnectionHelper::HostFieldId, ConnectionHelper::OnTcpText)
  EVT_TEXT(ConnectionHelper::PortFieldId, ConnectionHelper::OnTcpText)
  EVT_TEXT_ENTER(ConnectionHelper::ComPortFieldId, ConnectionHelper::OnComPortEnter)
  EVT_TEXT_ENTER(ConnectionHelper::HostFieldId, ConnectionHelper::OnTcpEnter)
  EVT_TEXT_ENTER(ConnectionHelper::PortFieldId, ConnectionHelper::OnTcpEnter)
wxEND_EVENT_TABLE()
    // clang-format on

    ConnectionHelper::ConnectionHelper(wxWindow* pParent) {
  const wxSize Size = BitmapSize(NamedImage("Connection Background")) + wxSize(2, 2);
  Create(pParent, wxID_ANY, Translate("Connection Setup"), wxPoint(0, 0), Size, wxWANTS_CHARS,
         "dialog");
  background = NamedImage("Connection Background");
  selectedBackground = NamedImage("Connection Background (Selected)");
  largeFont = MakeSkinFont(AString("connectionhelper"), 18, false);
  const int nLargeSize = GetSkinFontSize(AString("connectionhelper"), 18);
  smallFont = largeFont;
  smallFont.SetPointSize(std::max(1, 2 * nLargeSize / 3));

  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(g_PrimaryColour);
  CentreOnParent(wxBOTH);
  const wxSize Check = BitmapSize(NamedImage("Button Unpressed SMALL"));
  FillConnectionHelperRects(Check.GetWidth(), Check.GetHeight());
  ScanDemoFiles();
  ReadSettings();
  nSuppress++;
  CreateFields();
  ApplyFocusRule();
  nSuppress--;
  BuildLabels();
}

ConnectionHelper::~ConnectionHelper() = default;

wxTextCtrl* ConnectionHelper::GetField(int nId) const {
  switch (nId) {
  case ComPortFieldId:
    return pComPortField;
  case HostFieldId:
    return pHostField;
  case PortFieldId:
    return pPortField;
  }
  return nullptr;
}

void ConnectionHelper::ReadSettings() {
  SettingsFile& Settings = GetUserSettings();
  nConnectMethod = Settings.Get(AString("connectmethod"), AString("0")).ToInt() != 0 ? 1u : 0u;

  const AString ComPort = Settings.Get(AString("comport"), AString("1"));
  // A device path saved before stays in the field while the device is unplugged; connecting
  // checks it again.
  const AString StoredPort = ComPort.Trim();
  const bool bStoredPath = StoredPort.pText[0] == '/' && SerialDevicePath(StoredPort, comDevice);
  if (!bStoredPath && !ParseConnectionSerialPort(ComPort, nComPort, comDevice)) {
    nComPort = ComPort.ToInt();
    if (nComPort < 1 || nComPort > MaxComPort)
      nComPort = 1;
    comDevice = AString();
  }

  host = Settings.Get(AString("iphost"), AString(""));
  const int nStoredPort = Settings.Get(AString("ipport"), AString("10001")).ToInt();
  nPort = nStoredPort == 0 ? 1 : nStoredPort;
  if (static_cast<unsigned>(nPort) > 65535u)
    nPort = 65535;
  bSlowBaud = Settings.Get(AString("slowbaud"), AString("0")).ToInt() != 0;
}

void ConnectionHelper::WriteSettings() {
  SettingsFile& Settings = GetUserSettings();
  Settings.Set(AString("connectmethod"), AString::Formatify("%u", nConnectMethod));
  Settings.Set(AString("comport"), comDevice.nLength > 0
                                       ? comDevice
                                       : AString::Formatify("%u", static_cast<unsigned>(nComPort)));
  Settings.Set(AString("iphost"), host);
  Settings.Set(AString("ipport"), AString::Formatify("%u", static_cast<unsigned>(nPort)));
  Settings.Set(AString("slowbaud"), AString::Formatify("%u", bSlowBaud ? 1u : 0u));
}

wxFont ConnectionFieldFont(wxDC& Dc, const wxFont& Font, const wxSize& Field,
                           const wxString& Widest) {
  // The entry keeps a few pixels beside its text; above and below, the digits and capitals
  // that the fields hold need only the part of the line above the baseline.
  return FitFontToRoom(Dc, Font, Widest,
                       wxSize(Widest.empty() ? 0 : Field.GetWidth() - ConnectionFieldPadding,
                              Field.GetHeight()));
}

void ConnectionHelper::CreateFields() {
  wxBitmap Scratch(1, 1);
  wxMemoryDC Measure(Scratch);
  // The widest text each field must show whole in its frame; the host field's text scrolls.
  const auto Make = [this, &Measure](int nId, const wxString& Value, const wxString& Widest) {
    const ConnectionHelperRect& Frame = ConnectionHelperRects[nId];
    const wxSize Size(Frame.nWidth - 18, Frame.nHeight - 18);
    wxTextCtrl* pField = new wxTextCtrl(this, nId, Value, wxPoint(Frame.x + 9, Frame.y + 9), Size,
                                        wxNO_BORDER | wxTE_PROCESS_ENTER, wxDefaultValidator,
                                        "text");
    pField->SetFont(ConnectionFieldFont(Measure, largeFont, Size, Widest));
    pField->SetForegroundColour(*wxBLACK);
    pField->SetBackgroundColour(g_PrimaryColour);
    return pField;
  };
  const wxString ComPortText = comDevice.nLength > 0
                                   ? ToWxText(comDevice)
                                   : wxString::Format("%u", static_cast<unsigned>(nComPort));
  pComPortField = Make(ComPortFieldId, ComPortText, "999");
  pHostField = Make(HostFieldId, ToWxText(host), wxString());
  pPortField = Make(PortFieldId, wxString::Format("%u", static_cast<unsigned>(nPort)), "65535");
  pComPortField->Bind(wxEVT_LEFT_DOWN, &ConnectionHelper::OnComPortFieldDown, this);
  pHostField->Bind(wxEVT_LEFT_DOWN, &ConnectionHelper::OnTcpFieldDown, this);
  pPortField->Bind(wxEVT_LEFT_DOWN, &ConnectionHelper::OnTcpFieldDown, this);
}

void ConnectionHelper::ApplyFocusRule() {
  if (pComPortField == nullptr)
    return;
  wxWindow* pFocus = wxWindow::FindFocus();
  if (nConnectMethod == 1) {
    if (pFocus != pHostField && pFocus != pPortField)
      pHostField->SetFocus();
    return;
  }
  if (pFocus != pComPortField)
    pComPortField->SetFocus();
}

void ConnectionHelper::SetConnectMethod(unsigned nMethod) {
  if (nSuppress > 0)
    return;
  nConnectMethod = nMethod != 0 ? 1u : 0u;
  ApplyFocusRule();
  Refresh(false);
}

bool ConnectionHelper::CommitField(int nId) {
  wxTextCtrl* pField = GetField(nId);
  if (pField == nullptr)
    return false;
  const AString Text = ToAString(pField->GetValue());
  wxString Shown;
  switch (nId) {
  case ComPortFieldId: {
    int nNumber = nComPort;
    AString Device;
    if (!ParseConnectionSerialPort(Text, nNumber, Device))
      return false;
    nComPort = nNumber;
    comDevice = Device;
    Shown = comDevice.nLength > 0 ? ToWxText(comDevice)
                                  : wxString::Format("%u", static_cast<unsigned>(nComPort));
    break;
  }
  case HostFieldId:
    if (!ParseConnectionHost(Text, host))
      return false;
    Shown = ToWxText(host);
    break;
  case PortFieldId:
    if (!ParseConnectionPort(Text, nPort))
      return false;
    Shown = wxString::Format("%u", static_cast<unsigned>(nPort));
    break;
  }
  if (pField->GetValue() != Shown)
    pField->ChangeValue(Shown);
  Refresh(false);
  return true;
}

void ConnectionHelper::Connect() {
  // Every field is committed; only a refused field of the chosen connection stops it.
  const bool bComPort = CommitField(ComPortFieldId);
  const bool bHost = CommitField(HostFieldId);
  const bool bPort = CommitField(PortFieldId);
  wxTextCtrl* pRefused = nullptr;
  wxString Message;
  if (nConnectMethod == 1 && !bHost) {
    pRefused = pHostField;
    Message = Translate("Please enter a host name or address made of letters, digits, '.', '-' "
                        "and '_'.");
  } else if (nConnectMethod == 1 && !bPort) {
    pRefused = pPortField;
    Message = Translate("Please enter a port number from 1 to 65535.");
  } else if (nConnectMethod == 0 && !bComPort) {
    pRefused = pComPortField;
    Message = Translate("Please enter a serial port number from 1 to 100000 or a serial device "
                        "such as /dev/ttyUSB0.");
  }
  if (pRefused != nullptr) {
    DebugPrint("Connection refused: '%s' is not valid\n", ToAString(pRefused->GetValue()).pText);
    ReportRefusal(this, Message);
    pRefused->SetFocus();
    pRefused->SelectAll();
    return;
  }

  uri =
      nConnectMethod == 1 ? MakeTcpUri(host, nPort) : MakeSerialUri(nComPort, comDevice, bSlowBaud);
  DebugPrint("URI: %s\n", uri.pText);
  WriteSettings();
  Finish(wxID_OK);
}

void ConnectionHelper::ScanDemoFiles() {
  demoFiles.DeleteAll();
  titles.Clear();
  AList Found;
  CollectFileNames(AString(""), AString("quillmardemo*.txt"), 0, Found, FILE_ATTR_DIRECTORY, 0);
  while (AListNode* pNode = Found.RemoveFirst()) {
    AString* pName = static_cast<AString*>(pNode);
    AString Title;
    if (!ReadDemoTitle(*pName, Title)) {
      delete pName;
      continue;
    }
    // The shipped demonstrations' titles are in the catalogues; a title of the user's own
    // stays as it is written.
    titles.Add(Translate(ToWxText(Title)));
    demoFiles.Append(pName);
  }
}

void ConnectionHelper::ChooseDemo() {
  if (titles.IsEmpty())
    return;
  const wxString Message = Translate("Please Select Demo:");
  const wxString Caption = Translate("Demo");
  const int nChoice =
      g_Prompts.pChooseDemo != nullptr
          ? g_Prompts.pChooseDemo(this, Message, Caption, titles, g_Prompts.pContext)
          : AskSingleChoice(this, Message, Caption, titles);
  if (nChoice < 0 || static_cast<uint32_t>(nChoice) >= demoFiles.GetCount())
    return;
  uri = *static_cast<AString*>(demoFiles.GetAt(nChoice));
  DebugPrint("URI: %s\n", uri.pText);
  Finish(wxID_OK);
}

void ConnectionHelper::BuildLabels() {
  const wxColour White(255, 255, 255);
  const wxColour Black(0, 0, 0);
  labels = {{
      {Translate("Connect"), ConnectionRectConnect, 1, White},
      {Translate("Cancel"), ConnectionRectCancel, 1, White},
      {Translate("Demo"), ConnectionRectDemo, 1, White},
      {Translate("Language"), ConnectionRectLanguage, 1, White},
      {Translate("Comport"), ConnectionRectComPortLabel, 2, Black},
      {Translate("Host Address"), ConnectionRectHostLabel, 1, Black},
      {Translate("Port"), ConnectionRectPortLabel, 2, Black},
      {Translate("9600"), ConnectionRectSlowBaudLabel, 0, Black},
  }};
}

void ConnectionHelper::Finish(int nResult) {
  if (IsModal())
    EndModal(nResult);
}

// ---- drawing ------------------------------------------------------------------------------

// The part of the bitmap under one rectangle, drawn at another's position.  Only the part
// that the bitmap covers is drawn: a smaller picture from a user's image folder must not make
// the dialog read outside it.
void ConnectionHelper::DrawPart(wxDC& Dc, const wxBitmap& Bitmap, int nSourceRect,
                                int nTargetRect) {
  if (!Bitmap.IsOk())
    return;
  const ConnectionHelperRect& Source = ConnectionHelperRects[nSourceRect];
  const ConnectionHelperRect& Target = ConnectionHelperRects[nTargetRect];
  wxRect Part(Source.x, Source.y, Source.nWidth, Source.nHeight);
  Part.Intersect(wxRect(wxPoint(0, 0), Bitmap.GetSize()));
  if (Part.IsEmpty())
    return;
  Dc.DrawBitmap(Bitmap.GetSubBitmap(Part), Target.x + (Part.x - Source.x),
                Target.y + (Part.y - Source.y), true);
}

void ConnectionHelper::Draw(wxDC& Dc) {
  const bool bDemoOffered = !titles.IsEmpty();
  const wxColour Background = GetBackgroundColour();
  Dc.SetBackground(wxBrush(Background, wxBRUSHSTYLE_SOLID));
  Dc.Clear();
  Dc.SetFont(largeFont);
  if (background.IsOk())
    Dc.DrawBitmap(background, 0, 0, true);
  if (bDemoOffered)
    DrawPart(Dc, background, ConnectionRectCancel, ConnectionRectDemo);

  const bool bPointerOnPressed = nPressed >= 0 && nPressed < ConnectionHotRectCount &&
                                 ConnectionHelperRects[nPressed].Contains(nLastX, nLastY);
  if (bPointerOnPressed && nPressed != ConnectionRectSlowBaud)
    DrawPart(Dc, selectedBackground,
             nPressed == ConnectionRectDemo ? ConnectionRectCancel : nPressed, nPressed);
  DrawPart(Dc, selectedBackground, static_cast<int>(nConnectMethod),
           static_cast<int>(nConnectMethod));

  const bool bCheckPressed = bPointerOnPressed && nPressed == ConnectionRectSlowBaud;
  const char* pszCheck =
      bSlowBaud ? (bCheckPressed ? "Tick Button Pressed SMALL" : "Tick Button Unpressed SMALL")
                : (bCheckPressed ? "Button Pressed SMALL" : "Button Unpressed SMALL");
  const wxBitmap& Check = NamedImage(pszCheck);
  if (Check.IsOk())
    Dc.DrawBitmap(Check, ConnectionHelperRects[ConnectionRectSlowBaud].x,
                  ConnectionHelperRects[ConnectionRectSlowBaud].y, true);

  for (const ConnectionHelperLabel& Label : labels) {
    if (Label.nRect == ConnectionRectDemo && !bDemoOffered)
      continue;
    const ConnectionHelperRect& Place = ConnectionHelperRects[Label.nRect];
    // The "9600" label's place reaches past the dialog's right edge: what is shown is the part
    // over the background.
    wxRect Room(Place.x, Place.y, Place.nWidth, Place.nHeight);
    if (background.IsOk())
      Room.Intersect(wxRect(wxPoint(0, 0), background.GetSize()));
    Dc.SetFont(FitFontToRoom(Dc, Label.nRect == ConnectionRectSlowBaudLabel ? smallFont : largeFont,
                             Label.text, Room.GetSize()));
    Dc.SetTextForeground(Label.colour);
    wxCoord nTextWidth = 0;
    wxCoord nTextHeight = 0;
    Dc.GetTextExtent(Label.text, &nTextWidth, &nTextHeight);
    Dc.DrawText(Label.text, Place.x + ((Place.nWidth - nTextWidth) * Label.nAlign) / 2,
                Place.y + (Place.nHeight - nTextHeight) / 2);
  }
  Dc.SetFont(wxNullFont);
}

void ConnectionHelper::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC Dc(this);
  Draw(Dc);
}

// ---- mouse and text events ----------------------------------------------------------------

void ConnectionHelper::OnSize(wxSizeEvent&) {
  // A window manager that frames the dialog takes its frame out of the size it was made
  // with, which would cut the bottom off the background and the buttons: the inside is
  // grown back to the background's size, once.
  const wxSize Wanted = BitmapSize(background) + wxSize(2, 2);
  const wxSize Client = GetClientSize();
  if (IsShown() && !bRegrown && (Client.x < Wanted.x || Client.y < Wanted.y)) {
    bRegrown = true;
    SetClientSize(Wanted);
  }
}

void ConnectionHelper::OnLeftDown(wxMouseEvent& Event) {
  nPressed = -1;
  nLastX = Event.GetX();
  nLastY = Event.GetY();
  const int nHit = FindConnectionHotRect(nLastX, nLastY, !titles.IsEmpty());
  if (nHit < 0)
    return;
  nPressed = nHit;
  if (!HasCapture())
    CaptureMouse();
  Refresh(false);
}

void ConnectionHelper::OnLeftUp(wxMouseEvent& Event) {
  if (HasCapture())
    ReleaseMouse();
  nLastX = Event.GetX();
  nLastY = Event.GetY();
  const int nWas = nPressed;
  nPressed = -1;
  if (nWas >= 0 && ConnectionHelperRects[nWas].Contains(nLastX, nLastY)) {
    ActOnRelease(nWas, Event);
    ApplyFocusRule();
  }
  Refresh(false);
}

void ConnectionHelper::ActOnRelease(int nRect, const wxMouseEvent& Event) {
  switch (nRect) {
  case ConnectionRectSerial:
    SetConnectMethod(0);
    break;
  case ConnectionRectTcp:
    SetConnectMethod(1);
    break;
  case ConnectionRectConnect:
    bControlDown = Event.ControlDown();
    Connect();
    break;
  case ConnectionRectCancel:
    Finish(wxID_CANCEL);
    break;
  case ConnectionRectLanguage:
    LanguageSelection(this, true);
    BuildLabels();
    Refresh(false);
    break;
  case ConnectionRectDemo:
    ScanDemoFiles();
    if (!titles.IsEmpty())
      ChooseDemo();
    Refresh(false);
    break;
  case ConnectionRectSlowBaud:
    bSlowBaud = !bSlowBaud;
    Refresh(false);
    break;
  }
}

void ConnectionHelper::OnLeftDoubleClick(wxMouseEvent& Event) {
  OnLeftDown(Event);
  OnLeftUp(Event);
}

void ConnectionHelper::OnRightButton(wxMouseEvent& Event) {
  nLastX = Event.GetX();
  nLastY = Event.GetY();
}

void ConnectionHelper::OnMotion(wxMouseEvent& Event) {
  const int nX = Event.GetX();
  const int nY = Event.GetY();
  if (nPressed >= 0) {
    const ConnectionHelperRect& Pressed = ConnectionHelperRects[nPressed];
    if (Pressed.Contains(nX, nY) != Pressed.Contains(nLastX, nLastY))
      Refresh(false);
  }
  nLastX = nX;
  nLastY = nY;
}

// Another window took the mouse (a nested dialog, the window manager): the press is over.
void ConnectionHelper::OnCaptureLost(wxMouseCaptureLostEvent&) {
  nPressed = -1;
  Refresh(false);
}

// The dialog has no caption bar and no toolkit Cancel button, so the toolkit's own Escape
// handling finds nothing to press: Escape is taken here as the Cancel button.
void ConnectionHelper::OnCharHook(wxKeyEvent& Event) {
  if (Event.GetKeyCode() != WXK_ESCAPE) {
    Event.Skip();
    return;
  }
  Finish(wxID_CANCEL);
}

void ConnectionHelper::OnComPortText(wxCommandEvent&) {
  SetConnectMethod(0);
}

void ConnectionHelper::OnTcpText(wxCommandEvent&) {
  SetConnectMethod(1);
}

void ConnectionHelper::OnComPortEnter(wxCommandEvent&) {
  SetConnectMethod(0);
  Connect();
}

void ConnectionHelper::OnTcpEnter(wxCommandEvent&) {
  SetConnectMethod(1);
  Connect();
}

void ConnectionHelper::OnComPortFieldDown(wxMouseEvent& Event) {
  SetConnectMethod(0);
  Event.Skip();
}

void ConnectionHelper::OnTcpFieldDown(wxMouseEvent& Event) {
  SetConnectMethod(1);
  Event.Skip();
}
