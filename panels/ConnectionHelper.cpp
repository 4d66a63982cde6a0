#include "panels/ConnectionHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/choicdlg.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lib/DirList.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/StdSerial.h"
#include "lib/misc.h"
#include "panels/PanelsSettings.h"
#include "panels/SerialPortBox.h"
#include "panels/SerialPortList.h"
#include "toolkit/ImageStore.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"
#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"
#include "toolkit/WindowPosition.h"

ConnectionHelperRect ConnectionHelperRects[ConnectionHelperRectCount];

namespace {

constexpr int MaxComPort = 100000; // the highest "COMn" the serial channel takes
constexpr int MaxHostLength = 253;

// Words of the title line: quotes of both kinds and backslash escapes hold a word together.
constexpr unsigned TitleWordFlags = 1 | 2 | 8;

ConnectionPrompts g_Prompts;
int (*g_pCheckSerialDevice)(const char* pszPath) = AStdSerial::CheckPort;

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

bool StartsWithCom(const AString& Trimmed) {
  return Trimmed.nLength > 3 && AsciiCompareNoCaseN(Trimmed.pText, "COM", 3) == 0;
}

// A port number as typed: its digits alone or after "COM" in any letter case.
bool ParseComPortNumber(const AString& Trimmed, int& nNumber) {
  return ParseNumber(Trimmed, MaxComPort, nNumber) ||
         (StartsWithCom(Trimmed) && ParseNumber(Trimmed.Mid(3), MaxComPort, nNumber));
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
      {493, 252, nCheckWidth, nCheckHeight},       // 9600 check box
      {329, 142, 242, 46},                         // comport field frame
      {329, 355, 242, 46},                         // host field frame
      {470, 440, 102, 46},                         // port field frame
      {329, 104, 241, 40},                         // "Comport"
      {nCheckWidth + 498, 252, 163, nCheckHeight}, // "9600"
      {329, 317, 241, 45},                         // "Host Address"
      {329, 440, 134, 45},                         // "Port"
      {318, 190, 256, 60},                         // the serial port's whole name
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

bool IsConnectionHeader(int nX, int nY) {
  return nX >= 0 && nY >= 0 && nY < ConnectionHelperRects[ConnectionRectSerial].y &&
         FindConnectionHotRect(nX, nY, false) < 0;
}

// ---- field values -------------------------------------------------------------------------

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

bool ParseConnectionSerialPort(const AString& Text, int& nComPort, AString& Device, int* pnError) {
  if (pnError != nullptr)
    *pnError = 0;
  const AString Trimmed = Text.Trim();
  AString Path;
  int nNumber = 0;
  const bool bNumber = ParseComPortNumber(Trimmed, nNumber);
  if (bNumber)
    Path = AStdSerial::DevicePath(AString::Formatify("COM%d", nNumber).pText);
  // Other text after "COM" is a port number typed wrong, not a device name.
  else if (StartsWithCom(Trimmed) || !SerialDevicePath(Trimmed, Path))
    return false;
  // Whatever it is called (/dev/ttyS2 for port 3, /dev/ttyUSB0, /dev/serial/by-id/...,
  // /dev/rfcomm0, a pseudo-terminal), the device must be a serial port that opens now: the
  // dialog says what is wrong with it while it is still open.
  const int nError = g_pCheckSerialDevice(Path.pText);
  // A bare name that is no device under /dev/ is text that names no port at all.
  if (nError == ENOENT && !bNumber && Trimmed.FindChar('/') < 0)
    return false;
  if (nError != 0) {
    DebugPrint("Serial port '%s' refused: %s\n", Path.pText, strerror(nError));
    if (pnError != nullptr)
      *pnError = nError;
    return false;
  }
  if (bNumber) {
    nComPort = nNumber;
    Device = AString();
  } else {
    Device = Path;
  }
  return true;
}

AString ConnectionSerialDevice(const AString& Text) {
  const AString Trimmed = Text.Trim();
  int nNumber = 0;
  if (ParseComPortNumber(Trimmed, nNumber))
    return AStdSerial::DevicePath(AString::Formatify("COM%d", nNumber).pText);
  AString Path;
  return !StartsWithCom(Trimmed) && SerialDevicePath(Trimmed, Path) ? Path : AString();
}

wxArrayString WrapDevicePath(wxDC& Dc, const wxString& Path, int nWidth, size_t nMaxLines) {
  wxArrayString Lines;
  size_t nStart = 0;
  while (nStart < Path.length() && Lines.size() < nMaxLines) {
    if (Lines.size() + 1 == nMaxLines) {
      Lines.Add(wxControl::Ellipsize(Path.substr(nStart), Dc, wxELLIPSIZE_END, nWidth));
      break;
    }
    // The longest part that fits (at least one character), and within it the last place
    // after a separator.
    const wxString Rest = Path.substr(nStart);
    wxArrayInt Ends;
    Dc.GetPartialTextExtents(Rest, Ends);
    size_t nFits = 1;
    size_t nBreak = 0;
    for (size_t n = 1; n <= Rest.length() && n <= Ends.size(); n++) {
      if (Ends[n - 1] > nWidth)
        break;
      nFits = n;
      if (wxString("/-_.").find(Rest[n - 1]) != wxString::npos)
        nBreak = n;
    }
    const size_t nTake = nFits == Rest.length() || nBreak == 0 ? nFits : nBreak;
    Lines.Add(Path.substr(nStart, nTake));
    nStart += nTake;
  }
  return Lines;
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

void SetSerialDeviceCheck(int (*pCheck)(const char* pszPath)) {
  g_pCheckSerialDevice = pCheck != nullptr ? pCheck : AStdSerial::CheckPort;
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
  nameFont = largeFont;
  nameFont.SetPointSize(std::max(1, nLargeSize / 2));

  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(g_PrimaryColour);
  placement = std::make_unique<DialogPlacement>(*this); // centred on the parent
  const wxSize Check = BitmapSize(NamedImage("Button Unpressed SMALL"));
  FillConnectionHelperRects(Check.GetWidth(), Check.GetHeight());
  ScanDemoFiles();
  ReadSettings();
  nSuppress++;
  CreateFields();
  ApplyFocusRule();
  nSuppress--;
  UpdateComPortName();
  BuildLabels();
}

ConnectionHelper::~ConnectionHelper() = default;

bool ConnectionHelper::Show(bool bShow) {
  const bool bChanged = wxDialog::Show(bShow);
  if (bShow)
    placement->Shown();
  return bChanged;
}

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
  nConnectMethod = ReadSettingFlag(PanelsSettings::ConnectMethod) ? 1u : 0u;

  AString ComPort = ReadSetting(PanelsSettings::ComPort);
  // With no port saved yet, the first USB adapter the system has is offered, once the ports
  // are listed, rather than the first built-in port, which no adapter is.
  bComPortUnsaved = ComPort.Trim().nLength == 0;
  if (bComPortUnsaved)
    ComPort = AString("1");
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

  host = ReadSetting(PanelsSettings::IpHost);
  const int nStoredPort = ReadSettingInt(PanelsSettings::IpPort);
  nPort = nStoredPort == 0 ? 1 : nStoredPort;
  if (static_cast<unsigned>(nPort) > 65535u)
    nPort = 65535;
  bSlowBaud = ReadSettingFlag(PanelsSettings::SlowBaud);
}

void ConnectionHelper::WriteSettings() {
  WriteSettingInt(PanelsSettings::ConnectMethod, nConnectMethod);
  WriteSetting(PanelsSettings::ComPort,
               comDevice.nLength > 0 ? comDevice
                                     : AString::Formatify("%u", static_cast<unsigned>(nComPort)));
  WriteSetting(PanelsSettings::IpHost, host);
  WriteSettingInt(PanelsSettings::IpPort, static_cast<unsigned>(nPort));
  WriteSettingFlag(PanelsSettings::SlowBaud, bSlowBaud);
}

wxFont ConnectionFieldFont(wxDC& Dc, const wxFont& Font, const wxSize& Field,
                           const wxString& Widest) {
  // The entry keeps a few pixels beside its text; above and below, the digits and capitals
  // that the fields hold need only the part of the line above the baseline.
  return FitFontToRoom(
      Dc, Font, Widest,
      wxSize(Widest.empty() ? 0 : Field.GetWidth() - ConnectionFieldPadding, Field.GetHeight()));
}

void ConnectionHelper::CreateFields() {
  wxBitmap Scratch(1, 1);
  wxMemoryDC Measure(Scratch);
  // The widest text each field must show whole in its frame; the host field's text scrolls.
  const auto Make = [this, &Measure](int nId, const wxString& Value, const wxString& Widest) {
    const ConnectionHelperRect& Frame = ConnectionHelperRects[nId];
    const wxSize Size(Frame.nWidth - 18, Frame.nHeight - 18);
    wxTextCtrl* pField =
        new wxTextCtrl(this, nId, Value, wxPoint(Frame.x + 9, Frame.y + 9), Size,
                       wxNO_BORDER | wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    pField->SetFont(ConnectionFieldFont(Measure, largeFont, Size, Widest));
    pField->SetForegroundColour(*wxBLACK);
    pField->SetBackgroundColour(g_PrimaryColour);
    return pField;
  };
  const wxString ComPortText = comDevice.nLength > 0
                                   ? ToolkitText(comDevice)
                                   : wxString::Format("%u", static_cast<unsigned>(nComPort));
  // The comport field is a port box; its entry behaves as the other fields do.
  const ConnectionHelperRect& Frame = ConnectionHelperRects[ComPortFieldId];
  const wxSize Size(Frame.nWidth - 18, Frame.nHeight - 18);
  pComPortBox =
      new SerialPortBox(this, ComPortFieldId, ComPortText, wxPoint(Frame.x + 9, Frame.y + 9), Size,
                        wxCB_DROPDOWN | wxTE_PROCESS_ENTER | wxNO_BORDER);
  pComPortField = pComPortBox->GetTextCtrl();
  pComPortBox->SetOnListed([this] { OnComPortsListed(); });
  // The usual device names show whole in the entry beside the box's button; a longer path is
  // shown whole below the field.
  // The entry's own size is not known until the box is laid out: the room is the box's less
  // its button.
  pComPortBox->SetFont(ConnectionFieldFont(
      Measure, largeFont,
      wxSize(Size.GetWidth() - pComPortBox->GetButtonSize().GetWidth(), Size.GetHeight()),
      "/dev/ttyUSB0"));
  pComPortBox->SetForegroundColour(*wxBLACK);
  pComPortBox->SetBackgroundColour(g_PrimaryColour);
  pComPortBox->SetListFonts(smallFont, nameFont);
  pComPortField->SetForegroundColour(*wxBLACK);
  pComPortField->SetBackgroundColour(g_PrimaryColour);
  pHostField = Make(HostFieldId, ToolkitText(host), wxString());
  pPortField = Make(PortFieldId, wxString::Format("%u", static_cast<unsigned>(nPort)), "65535");
  pComPortField->Bind(wxEVT_LEFT_DOWN, &ConnectionHelper::OnComPortFieldDown, this);
  pComPortBox->Bind(wxEVT_LEFT_DOWN, &ConnectionHelper::OnComPortFieldDown, this);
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
  // The toolkit names the port box, not its entry, as the window with the focus.  Giving the
  // entry the focus again would select its text, and the next key typed would replace it.
  if (pFocus != pComPortField && pFocus != pComPortBox)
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
    if (!ParseConnectionSerialPort(Text, nNumber, Device, &nComPortError))
      return false;
    nComPort = nNumber;
    comDevice = Device;
    Shown = comDevice.nLength > 0 ? ToolkitText(comDevice)
                                  : wxString::Format("%u", static_cast<unsigned>(nComPort));
    break;
  }
  case HostFieldId:
    if (!ParseConnectionHost(Text, host))
      return false;
    Shown = ToolkitText(host);
    break;
  case PortFieldId:
    if (!ParseConnectionPort(Text, nPort))
      return false;
    Shown = wxString::Format("%u", static_cast<unsigned>(nPort));
    break;
  }
  if (pField->GetValue() != Shown)
    pField->ChangeValue(Shown);
  if (nId == ComPortFieldId)
    UpdateComPortName();
  Refresh(false);
  return true;
}

void ConnectionHelper::OnComPortsListed() {
  // The first adapter takes the place of the port offered for want of a saved one, unless the
  // user has typed since.
  const AString IdFolder = SerialIdFolder();
  const std::vector<SerialPortChoice>& Ports = pComPortBox->GetPorts();
  if (bComPortUnsaved && pComPortField->GetValue() == "1")
    for (size_t i = 0; i < Ports.size(); i++)
      if (IsUsbSerialPath(Ports[i].path, IdFolder)) {
        pComPortField->ChangeValue(pComPortBox->GetString(static_cast<unsigned>(i)));
        break;
      }
  UpdateComPortName();
  Refresh(false);
}

void ConnectionHelper::UpdateComPortName() {
  comPortName.Clear();
  if (pComPortField == nullptr)
    return;
  const AString Device = ConnectionSerialDevice(ToAString(pComPortField->GetValue()));
  if (Device.nLength == 0)
    return;
  wxBitmap Scratch(1, 1);
  wxMemoryDC Dc(Scratch);
  Dc.SetFont(nameFont);
  const ConnectionHelperRect& Place = ConnectionHelperRects[ConnectionRectComPortName];
  const size_t nLines =
      static_cast<size_t>(std::max(1, Place.nHeight / std::max(1, Dc.GetCharHeight())));
  comPortName = WrapDevicePath(Dc, ToolkitText(Device), Place.nWidth, nLines);
  const SerialPortChoice* pPort = pComPortBox->FindPort(Device);
  wxString Description;
  if (pPort != nullptr)
    Description = ToolkitText(pPort->description);
  else if (!pComPortBox->IsListing() && pComPortBox->GetPorts().empty())
    Description = Translate("This computer reports no serial ports.");
  if (!Description.empty() && comPortName.size() < nLines)
    comPortName.Add(wxControl::Ellipsize(Description, Dc, wxELLIPSIZE_END, Place.nWidth));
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
    // A path refused for what its device is or does is told why; text that names no port at
    // all is told what to enter.
    Message = nComPortError != 0
                  ? SerialPortProblem(ConnectionSerialDevice(ToAString(pComPortField->GetValue())),
                                      nComPortError)
                  : Translate("Please enter a serial port number from 1 to 100000 or a serial "
                              "device such as /dev/ttyUSB0.");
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
    titles.Add(Translate(ToolkitText(Title)));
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
      {Translate("Comport"), ConnectionRectComPortLabel, 1, Black},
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
  DrawComPortName(Dc);
  Dc.SetFont(wxNullFont);
}

void ConnectionHelper::DrawComPortName(wxDC& Dc) {
  const ConnectionHelperRect& Place = ConnectionHelperRects[ConnectionRectComPortName];
  Dc.SetFont(nameFont);
  Dc.SetTextForeground(*wxBLACK);
  const int nLine = Dc.GetCharHeight();
  int y = Place.y + (Place.nHeight - nLine * static_cast<int>(comPortName.size())) / 2;
  for (const wxString& Line : comPortName) {
    const int nWidth = Dc.GetTextExtent(Line).GetWidth();
    Dc.DrawText(Line, Place.x + (Place.nWidth - nWidth) / 2, y);
    y += nLine;
  }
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
  if (nHit < 0 && IsConnectionHeader(nLastX, nLastY)) {
    // The pointer's place on the screen, not the event's point in the dialog: the dialog moves
    // under the pointer while it is dragged.
    placement->BeginDrag(wxGetMousePosition());
    if (!HasCapture())
      CaptureMouse();
    return;
  }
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
  // The toolkit may fold the drag's last motion into the release: the dialog ends where the
  // pointer was let go.
  if (placement->IsDragging())
    placement->FollowDrag(wxGetMousePosition());
  placement->EndDrag();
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
  if (placement->IsDragging())
    placement->FollowDrag(wxGetMousePosition());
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
  placement->EndDrag();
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
  UpdateComPortName();
  Refresh(false);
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
