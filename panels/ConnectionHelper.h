#pragma once

// The connection setup dialog: the modal window in which the user chooses how to reach the
// control panel (a serial port, at 19200 or 9600 baud, or a TCP host and port), starts one of
// the demonstration recordings of the current directory, or changes the program's language.
//
// The dialog draws everything but its three text fields itself, from the images "Connection
// Background" and "Connection Background (Selected)" and the fixed rectangle table below.  It
// reads its choices from the user settings "connectmethod", "comport", "iphost", "ipport" and
// "slowbaud" and writes them back when the user connects.
//
// ShowModal answers wxID_OK after a connection was confirmed or a demonstration chosen, and
// wxID_CANCEL after Cancel; the caller then reads `uri` (the connection URI, or the file name of
// the chosen demonstration) and `bControlDown` (Ctrl was held on the Connect button).
//
// What the user types never reaches the URI as it stands: a field that does not hold a valid
// value for the chosen connection is refused with a message, the dialog stays open, the typed
// text stays in its field and no setting is written.
//   serial port  a port number 1 to 100000 ("COM3" is taken as 3), giving "COMn", or the
//                path of a serial device the user may open now (a character device that is
//                a tty, whatever its name, and that no other program holds; a name without
//                '/' is looked for under /dev/), without ':', blanks or control characters,
//                giving the device path.  A path refused for what its device is or does is
//                reported with the reason (SerialPortProblem).  A saved path is shown again
//                while its device is missing and checked on connecting.
//                The field offers the system's serial ports in a list (SerialPortBox); below
//                it the dialog shows the whole device path the field names, with the port's
//                description when the system has one.  With no saved port, the field starts
//                with 1, which the first USB adapter takes the place of once the ports are
//                listed and while the user has typed nothing.
//   host         empty (this machine), or up to 253 letters, digits, '.', '-' and '_', not
//                beginning with '-' or '.'; blanks around it are dropped
//   TCP port     a decimal number 1 to 65535
// The fields of the connection not chosen are kept when valid and otherwise left at their last
// saved values.
//
// Demonstration files are "quillmardemo*.txt" in the current directory whose first line
// begins with "#title"; the rest of that line, from its first word to its last, is the title,
// offered through Translate (the shipped demonstrations' titles are in the catalogues).  Files
// that cannot be read, are no regular files or lack the title are left out.
//
// GUI thread only.

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>

#include "lib/ListNode.h"
#include "lib/strsup.h"

class DialogPlacement;
class wxCommandEvent;
class wxDC;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxTextCtrl;
class SerialPortBox;

// The title of a demonstration file: its first line's words after "#title" (an editor's
// byte-order mark before it is passed over).  False, Title unchanged, for a file that is no
// regular file, cannot be read or has no title line.  The dialog offers the title translated.
bool ReadDemoTitle(const AString& Path, AString& Title);

// ---- the rectangle table ------------------------------------------------------------------

// A rectangle of the dialog in client coordinates.
struct ConnectionHelperRect {
  int x{0};
  int y{0};
  int nWidth{0};
  int nHeight{0};

  // x >= left, y >= top, x - left < width and y - top < height.
  bool Contains(int nX, int nY) const {
    return nX >= x && nY >= y && nX - x < nWidth && nY - y < nHeight;
  }
};

// Indexes of the rectangle table.  0 to 6 are the hot rectangles that the mouse tests, in
// index order; 7 to 9 frame the text fields, 10 to 13 place labels and 14 holds the whole
// name of the serial port chosen.
enum ConnectionHelperRectIndex : int {
  ConnectionRectSerial = 0,
  ConnectionRectTcp = 1,
  ConnectionRectConnect = 2,
  ConnectionRectCancel = 3,
  ConnectionRectLanguage = 4,
  ConnectionRectDemo = 5,
  ConnectionRectSlowBaud = 6,
  ConnectionRectComPortField = 7,
  ConnectionRectHostField = 8,
  ConnectionRectPortField = 9,
  ConnectionRectComPortLabel = 10,
  ConnectionRectSlowBaudLabel = 11,
  ConnectionRectHostLabel = 12,
  ConnectionRectPortLabel = 13,
  ConnectionRectComPortName = 14,
  ConnectionHelperRectCount = 15,
  ConnectionHotRectCount = 7,
};

// The one table of the program, filled by every dialog's constructor.
extern ConnectionHelperRect ConnectionHelperRects[ConnectionHelperRectCount];

// Fills the table; the check box (and the "9600" label beside it) takes the size of the image
// "Button Unpressed SMALL", given here.
void FillConnectionHelperRects(int nCheckWidth, int nCheckHeight);

// The first hot rectangle (0 to 6) that holds the point, or -1.  The Demo button takes part
// only when bDemoOffered.
int FindConnectionHotRect(int nX, int nY, bool bDemoOffered);

// Whether the point lies on the dialog's header, the band above the serial area, and on none
// of its buttons: a drag there moves the dialog, which has no caption bar to drag.
bool IsConnectionHeader(int nX, int nY);

// The pixels a text field keeps beside its text.
constexpr int ConnectionFieldPadding = 4;

// The font of a text field of the given inside size: Font, or a smaller size of it where Font
// would not show Widest whole (empty Widest: only its height counts) or its line would be
// taller than the field.
wxFont ConnectionFieldFont(wxDC& Dc, const wxFont& Font, const wxSize& Field,
                           const wxString& Widest);

// ---- field values -------------------------------------------------------------------------

// A toolkit text as an AString of its UTF-8 bytes.
AString ToAString(const wxString& Text);

// The checks described at the top.  Each answers false, and leaves its outputs unchanged, for
// text it refuses.
bool ParseConnectionHost(const AString& Text, AString& Host);
bool ParseConnectionPort(const AString& Text, int& nPort);
// nComPort gets the number and Device is emptied, or Device gets the device path (and
// nComPort is left alone).  A well-formed path whose device cannot be used now is refused
// with the reason in *pnError (AStdSerial::CheckPort); *pnError is 0 for text refused for its
// form, and for text taken.
bool ParseConnectionSerialPort(const AString& Text, int& nComPort, AString& Device,
                               int* pnError = nullptr);
// The device path the comport field's text names, without looking at the device: /dev/ttyS(n-1)
// for a port number n or "COMn", the path of a device name; empty for text refused for its
// form.
AString ConnectionSerialDevice(const AString& Text);

// The path cut into at most nMaxLines lines no wider than nWidth in the device context's
// font, each ending after a '/', '-', '_' or '.' where one is in reach (else wherever the
// width ends); the last line ends in "..." when the path needs more lines.
wxArrayString WrapDevicePath(wxDC& Dc, const wxString& Path, int nWidth, size_t nMaxLines);

// The URI of a serial connection ("serial://COMn:baudB", or "serial://<device>:baudB" when
// Device is not empty) and of a TCP connection ("tcp://host:port").
AString MakeSerialUri(int nComPort, const AString& Device, bool bSlowBaud);
AString MakeTcpUri(const AString& Host, int nPort);

// ---- the questions the dialog may put -----------------------------------------------------

// Tests and scripted runs replace these so that nothing waits on a nested modal window; null
// members (or a null pointer to SetConnectionPrompts) restore the toolkit's own dialogs.
struct ConnectionPrompts {
  // The index of the chosen title, or -1 when the choice was cancelled.
  int (*pChooseDemo)(wxWindow* pParent, const wxString& Message, const wxString& Caption,
                     const wxArrayString& Titles, void* pContext){nullptr};
  // Tells the user why the typed connection is refused.
  void (*pReportError)(wxWindow* pParent, const wxString& Message, const wxString& Caption,
                       void* pContext){nullptr};
  void* pContext{nullptr};
};
void SetConnectionPrompts(const ConnectionPrompts* pPrompts);

// ---- the dialog ---------------------------------------------------------------------------

// One label the dialog draws: its text (translated), the rectangle it is placed in, its
// horizontal alignment (0 left, 1 centred, 2 right) and its colour.
struct ConnectionHelperLabel {
  wxString text;
  int nRect{0};
  int nAlign{0};
  wxColour colour;
};

class ConnectionHelper : public wxDialog {
public:
  // Field ids.
  enum : int { ComPortFieldId = 7, HostFieldId = 8, PortFieldId = 9 };
  static constexpr int LabelCount = 8;

  // Builds the dialog centred on pParent (may be null), reading the settings and scanning
  // the demonstration files.  Run it with ShowModal.  Until the user drags it by its header,
  // the dialog keeps to the centre of pParent as that settles on the screen.
  explicit ConnectionHelper(wxWindow* pParent);
  ~ConnectionHelper() override;

  // Shown at the place the dialog was given, under a window manager too.
  bool Show(bool bShow = true) override;

  // 0 serial, 1 TCP; ignored while nSuppress is above 0.  Moves the focus to the method's
  // field and repaints.
  void SetConnectMethod(unsigned nMethod);
  // Takes the field's text into its member and shows it back normalised.  False when the
  // text is refused: member and field then stay as they were.
  bool CommitField(int nId);
  // Commits the fields; with every field of the chosen method valid, builds the URI, writes
  // the settings and ends the dialog with wxID_OK.  Otherwise reports the first refused field,
  // focuses it and stays open.
  void Connect();
  // Reads the titled demonstration files of the current directory afresh.
  void ScanDemoFiles();
  // Offers the titles; a choice makes its file the URI and ends the dialog with wxID_OK.
  void ChooseDemo();
  // The eight labels with fresh translations.
  void BuildLabels();
  // Everything the paint handler draws, into any device context of the client size.
  void Draw(wxDC& Dc);

  // The entry of the field (for the comport field, the entry of its port box).
  wxTextCtrl* GetField(int nId) const;
  SerialPortBox* GetComPortBox() const { return pComPortBox; }
  // The lines shown below the comport field: the whole device path its text names and what
  // the port is; empty when the text names no port.
  const wxArrayString& GetComPortName() const { return comPortName; }
  const wxArrayString& GetDemoTitles() const { return titles; }
  // The file names of the offered demonstrations, in the order of their titles.
  const AList& GetDemoFiles() const { return demoFiles; }
  const std::array<ConnectionHelperLabel, LabelCount>& GetLabels() const { return labels; }
  // The serial device chosen instead of a port number; empty for "COMn".
  const AString& GetComDevice() const { return comDevice; }

  // Results and state the owner and the tests read.
  AString uri;
  unsigned nConnectMethod{0};
  int nComPort{1};
  int nPort{10001};
  AString host;
  int nPressed{-1};
  int nSuppress{0};
  bool bControlDown{false};
  bool bSlowBaud{false};
  // Whether the dialog's inside has been grown back to the background once.
  bool bRegrown{false};

  const DialogPlacement& GetPlacement() const { return *placement; }

private:
  void ReadSettings();
  void WriteSettings();
  void CreateFields();
  void ApplyFocusRule();
  // The lines below the comport field, from its text.
  void UpdateComPortName();
  // The ports are in the comport field's list.
  void OnComPortsListed();
  void DrawComPortName(wxDC& Dc);
  // Ends the modal run once; later requests (a double click after the first click ended the
  // dialog) are ignored.
  void Finish(int nResult);
  void ActOnRelease(int nRect, const wxMouseEvent& Event);
  void DrawPart(wxDC& Dc, const wxBitmap& Bitmap, int nSourceRect, int nTargetRect);

  void OnPaint(wxPaintEvent& Event);
  void OnSize(wxSizeEvent& Event);
  void OnLeftDown(wxMouseEvent& Event);
  void OnLeftUp(wxMouseEvent& Event);
  void OnLeftDoubleClick(wxMouseEvent& Event);
  void OnRightButton(wxMouseEvent& Event);
  void OnMotion(wxMouseEvent& Event);
  void OnCaptureLost(wxMouseCaptureLostEvent& Event);
  void OnCharHook(wxKeyEvent& Event);
  void OnComPortText(wxCommandEvent& Event);
  void OnTcpText(wxCommandEvent& Event);
  void OnComPortEnter(wxCommandEvent& Event);
  void OnTcpEnter(wxCommandEvent& Event);
  void OnComPortFieldDown(wxMouseEvent& Event);
  void OnTcpFieldDown(wxMouseEvent& Event);

  wxBitmap background;
  wxBitmap selectedBackground;
  wxFont largeFont;
  wxFont smallFont;
  wxFont nameFont;
  SerialPortBox* pComPortBox{nullptr};
  wxTextCtrl* pComPortField{nullptr};
  wxTextCtrl* pHostField{nullptr};
  wxTextCtrl* pPortField{nullptr};
  std::array<ConnectionHelperLabel, LabelCount> labels;
  int nLastX{0};
  int nLastY{0};
  AString comDevice;
  // No port was saved: the field holds "1" until the ports are listed.
  bool bComPortUnsaved{false};
  // Why the comport field's path was refused at its last commit; 0 for its form.
  int nComPortError{0};
  wxArrayString comPortName;
  AList demoFiles;
  wxArrayString titles;
  std::unique_ptr<DialogPlacement> placement;

  wxDECLARE_EVENT_TABLE();
};
