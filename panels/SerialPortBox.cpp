#include "panels/SerialPortBox.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

#include "toolkit/ShownText.h"

namespace {

// Pixels around and between an entry's two lines.
constexpr int ItemMargin = 4;

wxSize TextSize(const wxFont& Font, const wxString& Text) {
  wxBitmap Scratch(1, 1);
  wxMemoryDC Dc(Scratch);
  Dc.SetFont(Font);
  return Dc.GetTextExtent(Text.empty() ? wxString("Xg") : Text);
}

} // namespace

SerialPortBox::SerialPortBox(wxWindow* pParent, int nId, const wxString& Value, const wxPoint& At,
                             const wxSize& Size, long nStyle)
    : wxOwnerDrawnComboBox(pParent, nId, Value, At, Size, wxArrayString(), nStyle,
                           wxDefaultValidator, "text") {
  pathFont = GetFont();
  descriptionFont = GetFont();
  Bind(wxEVT_SERIAL_PORTS_LISTED, &SerialPortBox::OnPortsListed, this);
  pListing = std::make_unique<SerialPortListing>(this);
}

SerialPortBox::~SerialPortBox() {
  // No event of the listing reaches the box once it has gone.
  pListing.reset();
}

bool SerialPortBox::WaitForPorts(uint32_t nMs) {
  if (bListing && pListing->WaitDone(nMs))
    TakePorts();
  return !bListing;
}

void SerialPortBox::OnPortsListed(wxThreadEvent&) {
  // An event of a listing that a newer one replaced finds this one still running.
  if (bListing && pListing->IsDone())
    TakePorts();
}

void SerialPortBox::TakePorts() {
  std::vector<SerialPortChoice> Found = pListing->Ports();
  bListing = false;
  const auto Same = [](const SerialPortChoice& a, const SerialPortChoice& b) {
    return a.path == b.path && a.description == b.description;
  };
  if (!std::equal(Found.begin(), Found.end(), ports.begin(), ports.end(), Same)) {
    ports = std::move(Found);
    // Only the list's entries change: the combo box's own Clear would empty what the user
    // typed, and say so in a text event.
    EnsurePopupControl();
    GetVListBoxComboPopup()->Clear();
    for (const SerialPortChoice& Port : ports)
      Append(ToolkitText(Port.path));
  }
  if (onListed)
    onListed();
}

wxString SerialPortBox::GetShownPath(size_t nItem) const {
  return nItem < ports.size() ? ShownText(ports[nItem].path, ShownCut::InMiddle) : wxString();
}

wxString SerialPortBox::GetShownDescription(size_t nItem) const {
  return nItem < ports.size() ? ShownText(ports[nItem].description) : wxString();
}

const SerialPortChoice* SerialPortBox::FindPort(const AString& Path) const {
  for (const SerialPortChoice& Port : ports)
    if (Port.path == Path)
      return &Port;
  return nullptr;
}

void SerialPortBox::SetListFonts(const wxFont& Path, const wxFont& Description) {
  pathFont = Path;
  descriptionFont = Description;
}

int SerialPortBox::GetListWidth() const {
  int nWidest = 0;
  for (size_t i = 0; i < ports.size(); i++)
    nWidest = std::max(nWidest, static_cast<int>(OnMeasureItemWidth(i)));
  return nWidest + 2 * ItemMargin + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
}

void SerialPortBox::ShowPopup() {
  if (!bListing) {
    pListing = std::make_unique<SerialPortListing>(this);
    bListing = true;
  }
  // The list is as wide as its widest entry and reaches from the entry's right edge leftwards,
  // so that it stays over the dialog.
  SetPopupMinWidth(GetListWidth());
  SetPopupAnchor(wxRIGHT);
  wxOwnerDrawnComboBox::ShowPopup();
}

void SerialPortBox::OnDrawItem(wxDC& Dc, const wxRect& Rect, int nItem, int nFlags) const {
  if (nItem < 0 || static_cast<size_t>(nItem) >= ports.size())
    return;
  const SerialPortChoice& Port = ports[static_cast<size_t>(nItem)];
  const wxString Path = GetShownPath(static_cast<size_t>(nItem));
  if ((nFlags & wxODCB_PAINTING_CONTROL) != 0) {
    Dc.DrawText(Path, Rect.x + ItemMargin, Rect.y + (Rect.height - Dc.GetCharHeight()) / 2);
    return;
  }
  // The toolkit has chosen the text colour for the entry's state (selected or not); the
  // description takes a fainter shade of it.
  const wxColour Ink = Dc.GetTextForeground();
  Dc.SetFont(pathFont);
  Dc.DrawText(Path, Rect.x + ItemMargin, Rect.y + ItemMargin);
  if (Port.description.nLength == 0)
    return;
  const int nPathHeight = Dc.GetCharHeight();
  Dc.SetFont(descriptionFont);
  const wxColour Back = wxSystemSettings::GetColour(
      (nFlags & wxODCB_PAINTING_SELECTED) != 0 ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_LISTBOX);
  Dc.SetTextForeground(wxColour((Ink.Red() * 2 + Back.Red()) / 3,
                                (Ink.Green() * 2 + Back.Green()) / 3,
                                (Ink.Blue() * 2 + Back.Blue()) / 3));
  Dc.DrawText(GetShownDescription(static_cast<size_t>(nItem)), Rect.x + ItemMargin,
              Rect.y + ItemMargin + nPathHeight);
  Dc.SetTextForeground(Ink);
}

wxCoord SerialPortBox::OnMeasureItem(size_t nItem) const {
  const bool bDescribed = nItem < ports.size() && ports[nItem].description.nLength > 0;
  return 2 * ItemMargin + TextSize(pathFont, wxString()).GetHeight() +
         (bDescribed ? TextSize(descriptionFont, wxString()).GetHeight() : 0);
}

wxCoord SerialPortBox::OnMeasureItemWidth(size_t nItem) const {
  if (nItem >= ports.size())
    return -1;
  return 2 * ItemMargin +
         std::max(TextSize(pathFont, GetShownPath(nItem)).GetWidth(),
                  TextSize(descriptionFont, GetShownDescription(nItem)).GetWidth());
}
