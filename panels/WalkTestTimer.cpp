#include "panels/WalkTestTimer.h"

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <algorithm>

#include "toolkit/Translation.h"

WalkTestSegmentRecord WalkTestSegments = {10,
                                          3,
                                          26,
                                          10,
                                          10,
                                          120,
                                          0,
                                          {15, 0, 98, 15},
                                          {114, 15, 15, 28},
                                          {15, 43, 98, 15},
                                          {0, 15, 15, 28},
                                          0,
                                          0};

void LoadWalkTestSegmentSettings() {
  WalkTestSegmentRecord& s = WalkTestSegments;
  s.nTopCount = 10;
  s.nSideCount = 3;
  s.nTotal = 26;
  s.nTopLength = 10;
  s.nSideLength = 10;
  s.nFullTime = 120;
  s.nLitCount = 0;
}

namespace {

// Draws the part of the picture with its mask at the point. The rectangles come from the skin
// and need not lie inside the picture: only the part that does is drawn, where it would have
// been, and nothing when no part does.
void DrawPart(wxDC& Dc, const wxBitmap& Picture, const wxRect& Part, const wxPoint& At) {
  if (!Picture.IsOk())
    return;
  const wxRect Inside = Part.Intersect(wxRect(0, 0, Picture.GetWidth(), Picture.GetHeight()));
  if (Inside.width <= 0 || Inside.height <= 0)
    return;
  Dc.DrawBitmap(Picture.GetSubBitmap(Inside), At.x + Inside.x - Part.x, At.y + Inside.y - Part.y,
                true);
}

// Sets the strips' lengths and shifts for a lit count (at most the ring's total): the top
// strip fills left to right, the right one top to bottom, the bottom one right to left and
// the left one bottom to top.
void SetStripsForLitCount(WalkTestSegmentRecord& s, uint32_t nLit) {
  const uint32_t nTop = s.nTopCount;
  const uint32_t nSide = s.nSideCount;
  const int nFullTop = static_cast<int>(nTop * s.nTopLength);
  const int nFullSide = static_cast<int>(nSide * s.nSideLength);
  if (nLit < nTop) {
    s.Top.nWidth = static_cast<int>(nLit * s.nTopLength);
    s.Right.nHeight = 0;
    s.Bottom.nWidth = 0;
    s.Left.nHeight = 0;
    return;
  }
  s.Top.nWidth = nFullTop;
  if (nLit < nTop + nSide) {
    s.Right.nHeight = static_cast<int>((nLit - nTop) * s.nSideLength);
    s.Bottom.nWidth = 0;
    s.Left.nHeight = 0;
    return;
  }
  s.Right.nHeight = nFullSide;
  if (nLit < 2 * nTop + nSide) {
    s.Bottom.nWidth = static_cast<int>((nLit - nTop - nSide) * s.nTopLength);
    s.nBottomShift = static_cast<int>((2 * nTop + nSide - nLit) * s.nTopLength);
    s.Left.nHeight = 0;
    s.nLeftShift = static_cast<int>(s.nSideLength);
    return;
  }
  s.Bottom.nWidth = nFullTop;
  s.nBottomShift = 0;
  s.Left.nHeight = static_cast<int>((nLit - 2 * nTop - nSide) * s.nSideLength);
  s.nLeftShift = static_cast<int>((s.nTotal - nLit) * s.nSideLength);
}

wxRect StripRect(const WalkTestStrip& Strip) {
  return wxRect(Strip.x, Strip.y, Strip.nWidth, Strip.nHeight);
}

WalkTestStrip StripFromSkin(const char* pszPrefix, int x, int y, int nWidth, int nHeight) {
  const wxRect r = GetSkinRect(AString(pszPrefix), x, y, nWidth, nHeight);
  return WalkTestStrip{r.x, r.y, r.width, r.height};
}

} // namespace

WalkTestTimer::WalkTestTimer()
    : InfoBoxPanel("infobox", OnButton, true),
      timerSource(GetSkinRect(AString("walktest"), 0, 0, 129, 58)),
      timerRect(GetSkinRect(AString("walktesttimer"), 7, 85, 128, 56)),
      textPosition(GetSkinRect(AString("walktesttoptext"), 10, 9, 0, 0).GetTopLeft()),
      font(MakeInfoBoxFont()), colour(InfoBoxTextColour()) {
  // Each strip has a key of its own, so a skin that moves one strip leaves the others alone.
  WalkTestSegments.Top = StripFromSkin("walktesttimertop", 15, 0, 98, 15);
  WalkTestSegments.Right = StripFromSkin("walktesttimerright", 114, 15, 15, 28);
  WalkTestSegments.Bottom = StripFromSkin("walktesttimerbottom", 15, 43, 98, 15);
  WalkTestSegments.Left = StripFromSkin("walktesttimerleft", 0, 15, 15, 28);
  buttons.Add(&tickButton);
  buttons.Add(&crossButton);
  SetState(State::Hidden);
}

WalkTestTimer::~WalkTestTimer() = default;

void WalkTestTimer::ApplyRequestedState() {
  state.Update();
  bShown = GetState() != State::Hidden;
}

bool WalkTestTimer::SetTime(uint32_t nTimeIn) {
  nTime = nTimeIn;
  ApplyRequestedState();
  WalkTestSegmentRecord& s = WalkTestSegments;
  switch (GetState()) {
  case State::Leaving:
    if (nTime != 0)
      return false;
    SetState(State::Hidden);
    return true;
  case State::Enabled: {
    // The ceiling of total x time / full time, worked out wide so that no time can overflow
    // it, and held to the ring: a time beyond the full time lights every segment.
    const uint64_t nFull = std::max<uint32_t>(s.nFullTime, 1);
    const uint64_t nLit = (nFull + uint64_t(s.nTotal) * nTime - 1) / nFull;
    const uint32_t nClamped = static_cast<uint32_t>(std::min<uint64_t>(nLit, s.nTotal));
    if (nClamped == s.nLitCount)
      return false;
    s.nLitCount = nClamped;
    SetStripsForLitCount(s, nClamped);
    return true;
  }
  case State::Hidden:
    if (nTime == 0)
      return false;
    SetState(State::Enabled);
    return true;
  default:
    return false;
  }
}

void WalkTestTimer::UpdateTexts() {
  switch (GetState()) {
  case State::Confirm:
    stateText = Translate("Enter Walk Test?");
    break;
  case State::Entering:
    stateText = Translate("Entering Walktest");
    secondLine = TranslateWithNumbers("Devices Remaining: %u", {nRemaining});
    break;
  case State::Leaving:
    stateText = Translate("Leaving Walktest");
    break;
  case State::Enabled:
    stateText = Translate("Walk Test Enabled");
    break;
  default:
    break;
  }
}

void WalkTestTimer::Paint(wxDC& Dc, bool& bToken) {
  ApplyRequestedState();
  if (!TakePaintToken(bToken, bShown, bActive))
    return;
  const State nState = GetState();
  UpdateTexts();
  DrawInfoBoxBackground(Dc, rect, border);
  const wxPoint TextAt(rect.x + textPosition.x, rect.y + textPosition.y);
  const int nTextWidth = InfoBoxTextWidth(rect, textPosition);
  DrawInfoBoxLine(Dc, font, colour, stateText, TextAt, nTextWidth);
  if (nState == State::Entering) {
    // The count of devices still to walk goes on the line below the state text.
    const int nLineHeight = Dc.GetTextExtent(stateText).y;
    DrawInfoBoxLine(Dc, font, colour, secondLine, wxPoint(TextAt.x, TextAt.y + nLineHeight + 2),
                    nTextWidth);
  }

  const wxPoint Timer(rect.x + timerRect.x, rect.y + timerRect.y);
  DrawPart(Dc, InfoBoxImage("Walk Test LED's OFF"), timerSource, Timer);
  if (nState == State::Confirm) {
    PlaceInfoBoxButtons(tickButton, crossButton, rect);
    buttons.Draw(Dc);
  }
  if (nState == State::Enabled) {
    DrawStrips(Dc, Timer);
    DrawCountdown(Dc);
  }
  Dc.SetFont(wxNullFont);
}

void WalkTestTimer::DrawStrips(wxDC& Dc, const wxPoint& Timer) {
  const wxBitmap& Lit = InfoBoxImage("Walk Test LED's ON");
  const WalkTestSegmentRecord& s = WalkTestSegments;
  // The source is always the strip's first pixels; only where it lands moves.
  struct Piece {
    const WalkTestStrip& Strip;
    int nLength;
    wxPoint Shift;
  } const aPieces[] = {
      {s.Top, s.Top.nWidth, wxPoint(0, 0)},
      {s.Right, s.Right.nHeight, wxPoint(0, 0)},
      {s.Bottom, s.Bottom.nWidth, wxPoint(s.nBottomShift, 0)},
      {s.Left, s.Left.nHeight, wxPoint(0, s.nLeftShift)},
  };
  for (const Piece& p : aPieces) {
    if (p.nLength == 0)
      continue;
    DrawPart(Dc, Lit, StripRect(p.Strip),
             wxPoint(Timer.x + p.Strip.x + p.Shift.x, Timer.y + p.Strip.y + p.Shift.y));
  }
}

void WalkTestTimer::DrawCountdown(wxDC& Dc) {
  const wxString Number = wxString::Format("%u", GetCountdown());
  Dc.SetFont(font);
  const wxSize Extent = Dc.GetTextExtent(Number);
  const int x = rect.x + timerRect.x + (timerRect.width >> 1) - (Extent.x >> 1);
  const int y = rect.y + timerRect.y + (timerRect.height >> 1) - (Extent.y >> 1);
  Dc.DrawText(Number, x, y);
}

void WalkTestTimer::OnButton(IBaseControl* /*pOwner*/, const AMessageType& Message,
                             void* pContext) {
  WalkTestTimer* pPanel = static_cast<WalkTestTimer*>(pContext);
  if (!pPanel->bShown || !pPanel->bActive || pPanel->GetState() != State::Confirm)
    return;
  pPanel->SendButtonAction(Message);
}
