#include "panels/SerialPortBox.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

#include "panels/ConnectionHelper.h"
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
  ListPorts();
}

void SerialPortBox::ListPorts() {
  ports = ListSerialPorts();
  // Clearing the list must not clear what the user typed.
  const wxString Typed = GetValue();
  Clear();
  for (const SerialPortChoice& Port : ports)
    Append(ToolkitText(Port.path));
  if (GetValue() != Typed)
    ChangeValue(Typed);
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

void SerialPortBox::ShowPopup() {
  ListPorts();
  // The list is as wide as its widest path and reaches from the entry's right edge leftwards,
  // so that it stays over the dialog.
  int nWidest = 0;
  for (size_t i = 0; i < ports.size(); i++)
    nWidest = std::max(nWidest, static_cast<int>(OnMeasureItemWidth(i)));
  SetPopupMinWidth(nWidest + 2 * ItemMargin + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X));
  SetPopupAnchor(wxRIGHT);
  wxOwnerDrawnComboBox::ShowPopup();
}

void SerialPortBox::OnDrawItem(wxDC& Dc, const wxRect& Rect, int nItem, int nFlags) const {
  if (nItem < 0 || static_cast<size_t>(nItem) >= ports.size())
    return;
  const SerialPortChoice& Port = ports[static_cast<size_t>(nItem)];
  const wxString Path = ToolkitText(Port.path);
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
  Dc.DrawText(ToolkitText(Port.description), Rect.x + ItemMargin,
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
  const SerialPortChoice& Port = ports[nItem];
  return 2 * ItemMargin +
         std::max(TextSize(pathFont, ToolkitText(Port.path)).GetWidth(),
                  TextSize(descriptionFont, ToolkitText(Port.description)).GetWidth());
}
