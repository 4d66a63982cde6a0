/*
 * Draws framed information panels with wrapped text and turns clicks on their two buttons into the
 * owner's action messages. A paint passes one token through the panels; the panel that takes it
 * draws, and each panel remembers what it saw. Mouse points go through the forwarders to the
 * button collection, whose buttons call back into OnButton, and SendButtonAction then fires the
 * value the owner has set. Paint and click are thus tied together: a prompt's click counts only if
 * its last paint found the token still there.
 */
#include "panels/InfoBox.h"

#include <wx/arrstr.h>
#include <wx/dc.h>

#include <algorithm>

#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/TextWrapper.h"
#include "toolkit/Translation.h"

bool TakePaintToken(bool& bToken, bool bShown, bool& bActive) {
  // Recorded before the tests, so a panel that does not draw also learns the token's value. With
  // two shown panels and a true token, the first records true and clears it; the second records
  // false and does not draw.
  bActive = bToken;
  if (!bShown || !bToken)
    return false;
  bToken = false;
  return true;
}

wxFont MakeInfoBoxFont() {
  return MakeSkinFont(AString("infobox"), 8, true);
}

wxColour InfoBoxTextColour() {
  return wxColour(255, 255, 255);
}

wxBitmap& InfoBoxImage(const char* pszName) {
  // An unknown name gives -1, which the store answers with its shared empty bitmap.
  return GetImage(static_cast<uint32_t>(FindImageIndex(pszName)));
}

void DrawInfoBoxBackground(wxDC& Dc, const wxRect& Rect, const SkinBorder& Border) {
  NineSlicePainter(Dc, Rect, InfoBoxImage("Menu Bar Box Background"), Border);
}

void DrawInfoBoxText(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point) {
  Dc.SetFont(Font);
  Dc.SetTextForeground(Colour);
  Dc.DrawText(Text, Point);
}

void DrawInfoBoxLine(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point, int nWidth) {
  DrawInfoBoxText(Dc, FitFontToRoom(Dc, Font, Text, wxSize(std::max(nWidth, 1), 0)), Colour, Text,
                  Point);
}

void DrawInfoBoxText(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point, int nWidth) {
  // The '\0' turns off wxSplit's default backslash escape, so a backslash in the text stays as
  // written. Blanks in a row give empty words, which the drawing loop skips.
  const wxArrayString Words = wxSplit(Text, ' ', '\0');
  // The widest word decides the size: a long translation shrinks rather than leaves the box.
  wxString Widest;
  int nWidest = 0;
  for (const wxString& Word : Words) {
    wxCoord nWordWidth = 0, nWordHeight = 0;
    Dc.GetTextExtent(Word, &nWordWidth, &nWordHeight, nullptr, nullptr, &Font);
    if (nWordWidth > nWidest) {
      nWidest = nWordWidth;
      Widest = Word;
    }
  }
  // The font must be selected before the line height and the extents below are asked for, since
  // both are measured in the dc's current font.
  Dc.SetFont(nWidest > nWidth ? FitFontToRoom(Dc, Font, Widest, wxSize(std::max(nWidth, 1), 0))
                              : Font);
  Dc.SetTextForeground(Colour);
  const int nLineHeight = Dc.GetCharHeight();
  int y = Point.y;
  wxString Line;
  for (const wxString& Word : Words) {
    if (Word.empty())
      continue;
    const wxString Longer = Line.empty() ? Word : Line + " " + Word;
    // The first word is taken whatever its width, so an empty line is never drawn. With nWidth
    // 100, a blank of 5 and words of 40, 50 and 30, the first two make 95 and stay together; the
    // third would make 130 and starts a new line.
    if (Line.empty() || Dc.GetTextExtent(Longer).GetWidth() <= nWidth) {
      Line = Longer;
      continue;
    }
    Dc.DrawText(Line, Point.x, y);
    y += nLineHeight;
    Line = Word;
  }
  // The loop draws a line only when the next word overflows it, so the last one is still waiting
  // here. A text that is empty or all blanks draws nothing.
  if (!Line.empty())
    Dc.DrawText(Line, Point.x, y);
}

int InfoBoxTextWidth(const wxRect& Rect, const wxPoint& TextOffset) {
  // A width of 120 with a text offset of 10 leaves 100. A rectangle narrower than both margins
  // gives a negative width, which the drawing functions raise to 1 when they fit the font.
  return Rect.width - 2 * TextOffset.x;
}

void SetUpTickButton(ButtonControl& Tick) {
  Tick.SetPressedBitmap(InfoBoxImage("Tick Button Pressed SMALL"));
  Tick.SetOverBitmap(InfoBoxImage("Tick Button Over SMALL"));
  Tick.SetUnpressedBitmap(InfoBoxImage("Tick Button Unpressed SMALL"));
  Tick.nId = InfoBoxTickButtonId;
}

void SetUpCrossButton(ButtonControl& Cross) {
  Cross.SetPressedBitmap(InfoBoxImage("Cross Button Pressed SMALL"));
  Cross.SetOverBitmap(InfoBoxImage("Cross Button Over SMALL"));
  Cross.SetUnpressedBitmap(InfoBoxImage("Cross Button Unpressed SMALL"));
  Cross.nId = InfoBoxCrossButtonId;
}

void PlaceInfoBoxButtons(ButtonControl& Tick, ButtonControl& Cross, const wxRect& Rect) {
  // With the panel at (200, 50) the tick lands at (278, 85) and the cross at (234, 85).
  const wxPoint Origin(Rect.x, Rect.y);
  Tick.SetOrigin(Origin);
  Cross.SetOrigin(Origin);
  Tick.SetOffset(wxPoint(InfoBoxTickOffsetX, InfoBoxTickOffsetY));
  Cross.SetOffset(wxPoint(InfoBoxCrossOffsetX, InfoBoxCrossOffsetY));
}

wxString FillNumbers(const wxString& Text, std::initializer_list<unsigned> Numbers) {
  wxString Result;
  const unsigned* pNext = Numbers.begin();
  const size_t nLength = Text.length();
  for (size_t i = 0; i < nLength; ++i) {
    const wxUniChar c = Text[i];
    // A '%' that ends the text is copied like any other character, which also keeps the look-ahead
    // below inside the text.
    if (c != '%' || i + 1 == nLength) {
      Result += c;
      continue;
    }
    const wxUniChar Next = Text[i + 1];
    if (Next == '%') {
      Result += '%';
      ++i;
      continue;
    }
    // "%u of %u" with 3 and 8 gives "3 of 8"; with 3 alone it gives "3 of %u".
    if (Next == 'u' && pNext != Numbers.end()) {
      Result << *pNext++;
      ++i;
      continue;
    }
    // Just the '%' is copied here; the character after it is handled by the next round.
    Result += c;
  }
  return Result;
}

wxString TranslateWithNumbers(const char* pszText, std::initializer_list<unsigned> Numbers) {
  return FillNumbers(Translate(wxString(pszText)), Numbers);
}

InfoBoxPanel::InfoBoxPanel(const char* pszBorderPrefix, MessageEvent::Callback pOnButton,
                           bool bPointsOnlyWhenActiveIn)
    : border(GetSkinBorder(AString(pszBorderPrefix), 7, 7, 7, 7)),
      bPointsOnlyWhenActive(bPointsOnlyWhenActiveIn) {
  SetUpTickButton(tickButton);
  SetUpCrossButton(crossButton);
  tickButton.Subscribe(pOnButton, this);
  crossButton.Subscribe(pOnButton, this);
}

InfoBoxPanel::~InfoBoxPanel() = default;

bool InfoBoxPanel::ApplyState(int nState) {
  state.RequestState(nState);
  const bool bChanged = state.Update();
  bShown = state.GetState() != 0;
  return bChanged;
}

void InfoBoxPanel::SendButtonAction(const AMessageType& Message) {
  AMessageType Action(0);
  if (Message.nId == tickButton.nId) {
    Action.nId = ActionId(nConfirmAction);
    Messages.Fire(Action);
  }
  if (Message.nId == crossButton.nId) {
    Action.nId = ActionId(nCancelAction);
    Messages.Fire(Action);
  }
}

void InfoBoxPanel::OnMotion(IBaseControl* pOwner, const wxPoint& Point) {
  if (!bPointsOnlyWhenActive || (bShown && bActive))
    buttons.OnMotion(pOwner, Point);
}

void InfoBoxPanel::OnLeftDown(IBaseControl* pOwner, const wxPoint& Point) {
  if (!bPointsOnlyWhenActive || (bShown && bActive))
    buttons.OnLeftDown(pOwner, Point);
}

void InfoBoxPanel::OnLeftUp(IBaseControl* pOwner, const wxPoint& Point) {
  if (!bPointsOnlyWhenActive || (bShown && bActive))
    buttons.OnLeftUp(pOwner, Point);
}

// The owner subscribes with the address of the panel itself; the skeleton is its only base,
// so that is also the skeleton's address.
void InfoBoxPanel::OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<InfoBoxPanel*>(pContext)->OnMotion(pOwner, Point);
}

void InfoBoxPanel::OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<InfoBoxPanel*>(pContext)->OnLeftDown(pOwner, Point);
}

void InfoBoxPanel::OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext) {
  static_cast<InfoBoxPanel*>(pContext)->OnLeftUp(pOwner, Point);
}

InfoBoxPrompt::InfoBoxPrompt(const char* pszBorderPrefix, const char* pszTextPrefix,
                             bool (*pShowsButtonsIn)(int))
    : InfoBoxPanel(pszBorderPrefix, OnButton, false), font(MakeInfoBoxFont()),
      textColour(InfoBoxTextColour()),
      textPosition(GetSkinRect(AString(pszTextPrefix), 10, 9, 0, 0)),
      pShowsButtons(pShowsButtonsIn) {
  buttons.Add(&tickButton);
  buttons.Add(&crossButton);
  SetState(0);
}

void InfoBoxPrompt::OnButton(IBaseControl* /*pOwner*/, const AMessageType& Message,
                             void* pContext) {
  // The context was stored as an InfoBoxPanel pointer, so this cast relies on that base lying at
  // the start of the object.
  InfoBoxPrompt* pPanel = static_cast<InfoBoxPrompt*>(pContext);
  // Prompts let mouse points through even while hidden or inactive, so this test is what keeps
  // such clicks from sending an action.
  if (!pPanel->bShown || !pPanel->bActive || !pPanel->pShowsButtons(pPanel->state.GetState()))
    return;
  pPanel->SendButtonAction(Message);
}

void InfoBoxPrompt::DrawPrompt(wxDC& Dc, const wxString& Text) {
  stateText = Text;
  // The buttons follow the panel wherever the owner puts it, even while they are not shown.
  PlaceInfoBoxButtons(tickButton, crossButton, rect);
  DrawInfoBoxBackground(Dc, rect, border);
  if (pShowsButtons(state.GetState()))
    buttons.Draw(Dc);
  // A text too long for the panel goes on to a second line rather than past its edge.
  DrawInfoBoxText(Dc, font, textColour, stateText,
                  wxPoint(rect.x + textPosition.x, rect.y + textPosition.y),
                  InfoBoxTextWidth(rect, textPosition.GetTopLeft()));
}
