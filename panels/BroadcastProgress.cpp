/*
 * Turns the stream of system status records into a small state machine and draws the outcome. A
 * rising broadcast flag starts a run, its fall ends the run as completed or failed depending on
 * which units still wait, and elapsed time hides the result. Update and Tick both move the state,
 * while Paint only reads the masks and counts they leave behind.
 */
#include "panels/BroadcastProgress.h"

#include <wx/dc.h>

#include <algorithm>

#include "comms/UnitStatus.h"
#include "lib/misc.h"
#include "panels/InfoBox.h"
#include "toolkit/Translation.h"

BroadcastProgressBox::BroadcastProgressBox()
    : font(MakeInfoBoxFont()), textColour(InfoBoxTextColour()),
      border(GetSkinBorder(AString("infobox"), 7, 7, 7, 7)),
      textPosition(GetSkinRect(AString("infoboxtoptext"), 10, 9, 0, 0)) {
  // The picture holds the four icon frames side by side.
  const wxBitmap& Strip = InfoBoxImage("Broadcast Progress");
  if (Strip.IsOk()) {
    const int nWidth = Strip.GetWidth() / 4;
    const int nHeight = Strip.GetHeight();
    // A strip under four pixels wide would give empty frames; they stay unset then, and Paint
    // shows the text without icons.
    if (nWidth > 0 && nHeight > 0) {
      for (int k = 0; k < 4; k++)
        frames[k] = Strip.GetSubBitmap(wxRect(k * nWidth, 0, nWidth, nHeight));
    }
  }
  ChangeState(State::Hidden);
}

void BroadcastProgressBox::ChangeState(State nState) {
  state.RequestState(static_cast<int>(nState));
  state.Update();
  bShown = GetState() != State::Hidden;
  // Each change restarts the clock, so a failure that turns into a success is shown for the full
  // success time.
  nStateTick = GetTickCount();
}

uint32_t BroadcastProgressBox::Elapsed() const {
  // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  return GetTickCount() - nStateTick;
}

bool BroadcastProgressBox::ResultTimeUp() const {
  switch (GetState()) {
  case State::Completed:
    return Elapsed() > CompletedShowMs;
  case State::Failed:
    return Elapsed() > FailedShowMs;
  default:
    return false;
  }
}

bool BroadcastProgressBox::TakeValues(uint32_t nMask, uint32_t nCount) {
  if (nMask == nPendingMask && nCount == nPending)
    return false;
  nPendingMask = nMask;
  nPending = nCount;
  // Units are only added and the total only rises: pending counts 5, 3, 6 leave a total of 6.
  nUnitMask |= nMask;
  nTotal = std::max(nTotal, nCount);
  return true;
}

bool BroadcastProgressBox::Update(const UnitStatus& Record) {
  // Only the system record carries the broadcast bytes; another kind's bytes 6-10 mean
  // something else.
  if (!Record.IsSystem())
    return false;
  const bool bFlag = Record.payload[SystemBroadcastActiveByte] != 0;
  const uint32_t nMask = Record.GetBroadcastPendingMask();
  const uint32_t nCount = Record.CountBroadcastPending();
  bool bChanged = false;

  if (GetState() == State::Running) {
    // Taken before the flag is tested, so the record that ends the broadcast also decides between
    // failed and completed.
    bChanged = TakeValues(nMask, nCount);
    if (!bFlag) {
      ChangeState(nPendingMask != 0 ? State::Failed : State::Completed);
      bChanged = true;
    }
  } else if (!bBroadcasting && bFlag) {
    ChangeState(State::Running);
    // Assigned, not merged, so nothing of the previous broadcast stays in the masks or the total.
    nPendingMask = nUnitMask = nMask;
    nPending = nTotal = nCount;
    bChanged = true;
  } else if (TakeValues(nMask, nCount)) {
    bChanged = true;
    // The units that had failed came through after all.
    if (GetState() == State::Failed && nPendingMask == 0)
      ChangeState(State::Completed);
  }
  // Stored after the branches, which need the previous record's flag to see a broadcast begin.
  bBroadcasting = bFlag;

  if (ResultTimeUp()) {
    ChangeState(State::Hidden);
    bChanged = true;
  }
  return bChanged;
}

bool BroadcastProgressBox::Tick() {
  if (!ResultTimeUp())
    return false;
  ChangeState(State::Hidden);
  return true;
}

bool BroadcastProgressBox::IsResultShown() const {
  if (bBroadcasting)
    return true;
  switch (GetState()) {
  case State::Completed:
    return true;
  case State::Failed:
    return Elapsed() <= FailedShowMs;
  default:
    return false;
  }
}

wxString BroadcastProgressBox::GetStateText() const {
  switch (GetState()) {
  case State::Running:
    // The total is never below the pending count, so this cannot wrap: 8 in total with 3 pending
    // reads 5 of 8.
    return TranslateWithNumbers("Updated %u of %u", {nTotal - nPending, nTotal});
  case State::Completed:
    return Translate("Completed");
  case State::Failed:
    return nPending == 1 ? TranslateWithNumbers("%u device failed", {nPending})
                         : TranslateWithNumbers("%u devices failed", {nPending});
  default:
    return wxString();
  }
}

wxPoint BroadcastProgressBox::CellPosition(uint32_t nCell, const wxSize& Frame) const {
  // The 54 is three gaps of 18 between four columns. With 20-pixel frames the grid is 134 wide, so
  // a 200-pixel box leaves 33 on each side, and cell 5 lands in column 1, row 1.
  const int nGridWidth = 4 * Frame.x + 54;
  const int nLeft = rect.x + (rect.width - nGridWidth) / 2;
  const int nTop = rect.y + textPosition.y + nLineHeight + 10;
  const int nColumn = static_cast<int>(nCell % 4);
  const int nRow = static_cast<int>(nCell / 4);
  return wxPoint(nLeft + nColumn * (Frame.x + 18), nTop + nRow * (Frame.y + 2));
}

void BroadcastProgressBox::Paint(wxDC& Dc, bool& bToken) {
  if (!TakePaintToken(bToken, bShown, bActive))
    return;
  DrawInfoBoxBackground(Dc, rect, border);
  Dc.SetFont(font);
  Dc.SetTextForeground(textColour);
  // Must come after the font is selected and before the grid, whose top depends on it.
  if (nLineHeight == 0)
    nLineHeight = Dc.GetTextExtent(wxString("0")).y;
  DrawInfoBoxLine(Dc, font, textColour, GetStateText(),
                  wxPoint(rect.x + textPosition.x, rect.y + textPosition.y),
                  InfoBoxTextWidth(rect, textPosition.GetTopLeft()));

  const wxSize Frame = frames[0].IsOk() ? frames[0].GetSize() : wxSize(0, 0);
  // The masks know 32 units; a larger slot count must not shift past their width.
  const uint32_t nCells = std::min(nDeviceSlots, MaxCells);
  const bool bFailed = GetState() == State::Failed;
  for (uint32_t i = 0; i < nCells; i++) {
    const wxPoint At = CellPosition(i, Frame);
    const uint32_t nBit = 1u << i;
    auto Draw = [&](int k) {
      if (frames[k].IsOk())
        Dc.DrawBitmap(frames[k], At, true);
    };
    if ((nUnitMask & nBit) == 0) {
      Draw(0);
      continue;
    }
    // Frames are stacked. With units 0111 and pending 0100, cells 0 and 1 get frame 2 on top, cell
    // 2 gets frame 3 only once the broadcast has failed, and cell 3 shows frame 0 alone.
    Draw(1);
    if ((nPendingMask & nBit) == 0)
      Draw(2);
    else if (bFailed)
      Draw(3);
  }
  Dc.SetFont(wxNullFont);
}
