#include "panels/ExpanderSelector.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/string.h>

#include "lib/misc.h"
#include "panels/InfoBox.h"
#include "toolkit/Messages.h"
#include "toolkit/Translation.h"

ExpanderSelector::ExpanderSelector()
    : font(MakeInfoBoxFont()), border(GetSkinBorder(AString("expanderinfo"), 7, 7, 7, 7)) {}

ExpanderSelector::~ExpanderSelector() = default;

void ExpanderSelector::SetPanelInfo(const PanelInfo& Info) {
  panelInfo.Copy(Info);
  nPressedCell = -1;
  bBlinking = false;
  // The hovered cell may belong to an expander that the new information no
  // longer lists; cells beyond the count are never hovered.
  if (nHoverCell >= 0 && static_cast<uint32_t>(nHoverCell) >= panelInfo.nExpanders)
    nHoverCell = -1;
  SendNotice();
}

int ExpanderSelector::CellAt(const wxPoint& Point) const {
  if (Point.x < nGridLeft || Point.y < nGridTop || nCellWidth < 1 || nCellHeight < 1)
    return -1;
  const int nColumn = (Point.x - nGridLeft) / nCellWidth;
  const int nRow = (Point.y - nGridTop) / nCellHeight;
  if (nColumn >= GridColumns || nRow >= GridRows)
    return -1;
  const int nCell = nRow * GridColumns + nColumn;
  if (static_cast<uint32_t>(nCell) >= panelInfo.nExpanders)
    return -1;
  return nCell;
}

bool ExpanderSelector::TakesMouse() const {
  // The token alone is not enough: a selector of a panel without expanders is
  // offered the token but never drawn, and its grid is left over from an
  // earlier panel, so a click there would choose an expander nobody sees.
  return bActive && panelInfo.bExtended;
}

void ExpanderSelector::OnMotion(IBaseControl* /*pOwner*/, const wxPoint& Point) {
  if (!TakesMouse())
    return;
  const int nCell = CellAt(Point);
  if (nCell == nHoverCell)
    return;
  nHoverCell = nCell;
  SendNotice();
}

void ExpanderSelector::OnLeftDown(IBaseControl* /*pOwner*/, const wxPoint& Point) {
  if (!TakesMouse())
    return;
  nPressedCell = CellAt(Point);
  bBlinking = false;
  SendNotice();
}

void ExpanderSelector::OnLeftUp(IBaseControl* /*pOwner*/, const wxPoint& Point) {
  if (!TakesMouse())
    return;
  const int nCell = CellAt(Point);
  nHoverCell = nCell;
  if (nCell != -1 && nCell == nPressedCell) {
    const AExpanderSelectorMessageType Selection(ActionId(nSelectAction), nCell);
    Messages.Fire(Selection);
    bBlinking = true;
    nSelectTick = GetTickCount();
    return;
  }
  SendNotice();
  nPressedCell = -1;
  bBlinking = false;
}

void ExpanderSelector::OnFlash(IBaseControl* /*pOwner*/, bool bPhase) {
  bFlashPhase = bPhase;
  if (bBlinking && SteadyPeriodOver())
    SendNotice();
}

void ExpanderSelector::OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<ExpanderSelector*>(pContext)->OnMotion(pOwner, Point);
}

void ExpanderSelector::OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                           void* pContext) {
  static_cast<ExpanderSelector*>(pContext)->OnLeftDown(pOwner, Point);
}

void ExpanderSelector::OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point,
                                         void* pContext) {
  static_cast<ExpanderSelector*>(pContext)->OnLeftUp(pOwner, Point);
}

void ExpanderSelector::OnFlashForwarder(IBaseControl* pOwner, const bool& bPhase, void* pContext) {
  static_cast<ExpanderSelector*>(pContext)->OnFlash(pOwner, bPhase);
}

void ExpanderSelector::SendNotice() {
  const AMessageType Notice(ActionId(nNotifyAction));
  Messages.Fire(Notice);
}

bool ExpanderSelector::SteadyPeriodOver() const {
  // Unsigned difference: correct across the tick counter's wrap.
  return static_cast<uint32_t>(GetTickCount() - nSelectTick) > SteadyHighlightMs;
}

bool ExpanderSelector::IsHighlighted(int nCell) const {
  const bool bExists = static_cast<uint32_t>(nCell) < panelInfo.nExpanders;
  if (bExists && static_cast<uint32_t>(nCell) == panelInfo.nSelectedExpander)
    return true;
  if (nCell != nPressedCell)
    return false;
  // A chosen cell waiting for confirmation shows steadily at first, then in
  // the off half of every flash.
  return !bBlinking || !bFlashPhase || !SteadyPeriodOver();
}

void ExpanderSelector::Paint(wxDC& Dc, bool& bToken) {
  if (nLineHeight == 0) {
    // The owner lays the side bar out from the title's height, so it hears of
    // it even when the selector is not drawn this time.
    Dc.SetFont(font);
    wxCoord nWidth = 0;
    wxCoord nHeight = 0;
    Dc.GetTextExtent(wxString("0"), &nWidth, &nHeight);
    nLineHeight = nHeight;
    Dc.SetFont(wxNullFont);
    const AExpanderSelectorMessageType Notice(ActionId(nNotifyAction), nHoverCell);
    Messages.Fire(Notice);
  }

  // A panel without expanders has nothing to choose: the selector stays out
  // of the shared place and leaves the token to the panels after it.
  if (!TakePaintToken(bToken, panelInfo.bExtended, bActive))
    return;

  DrawInfoBoxBackground(Dc, rect, border);
  DrawInfoBoxLine(Dc, font, textColour, Translate("Expanders:"), wxPoint(rect.x + 7, rect.y + 9),
                  rect.width - 2 * 7);

  nCellWidth = (rect.width - 10) / GridColumns;
  nCellHeight = (rect.height - nLineHeight - 18) / GridRows;
  nGridLeft = rect.x + 5;
  nGridTop = rect.y + nLineHeight + 13;

  const wxBitmap& Unavailable = InfoBoxImage("RQ Button Unavailable");
  const int nImageWidth = Unavailable.IsOk() ? Unavailable.GetWidth() : 0;
  const int nImageHeight = Unavailable.IsOk() ? Unavailable.GetHeight() : 0;
  for (int i = 0; i < CellCount; i++) {
    const int nLeft = nGridLeft + (i % GridColumns) * nCellWidth;
    const int nTop = nGridTop + (i / GridColumns) * nCellHeight;
    const bool bExists = static_cast<uint32_t>(i) < panelInfo.nExpanders;

    const char* pszFace = "RQ Button Unavailable";
    if (IsHighlighted(i))
      pszFace = "RQ Button Down";
    else if (i == nHoverCell)
      pszFace = "RQ Button Hover";
    else if (bExists)
      pszFace = "RQ Button Available";
    const wxBitmap& Face = InfoBoxImage(pszFace);
    if (Face.IsOk())
      Dc.DrawBitmap(Face, nLeft + (nCellWidth - nImageWidth) / 2,
                    nTop + (nCellHeight - nImageHeight) / 2, true);

    CellLabel& Label = labels[i];
    if (!bLabelsMeasured) {
      Label.text = wxString::Format("%u", static_cast<unsigned>(i + 1));
      Dc.GetTextExtent(Label.text, &Label.nWidth, &Label.nHeight);
    }
    Dc.SetTextForeground(bExists ? textColour : greyColour);
    Dc.DrawText(Label.text, nLeft + (nCellWidth - Label.nWidth) / 2,
                nTop + (nCellHeight - Label.nHeight) / 2);
  }
  bLabelsMeasured = true;

  Dc.SetPen(wxNullPen);
  Dc.SetFont(wxNullFont);
}
