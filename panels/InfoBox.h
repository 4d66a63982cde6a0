#pragma once
// What the information panels of the side bar have in common: the paint token that lets
// one panel at a time draw into the shared place, their font, text colour and framed
// background, the tick and cross buttons, and the texts with numbers in them.
//
// The panels are plain objects that the main window owns, sizes, paints and feeds with
// mouse points. The free functions keep no state. InfoBoxPanel is the skeleton of the panels
// with a tick and a cross button (learn, delete, walk test, connection): it keeps what each of
// them keeps (event, border, buttons, place, state, action values, shown and active flags)
// and does what each does with it. InfoBoxPrompt adds the one line of state text of the learn
// and delete panels. GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <initializer_list>

#include "panels/PanelAction.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Event.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

class wxDC;

// The main window's point events, which the panels' mouse forwarders are subscribed to.
typedef Event<IBaseControl, const wxPoint&> PanelPointEvent;

// The ids a panel gives its confirm (tick) and cancel (cross) buttons.
constexpr int InfoBoxTickButtonId = 1;
constexpr int InfoBoxCrossButtonId = 2;

// Offsets of the tick and cross buttons from the panel's top-left corner.
constexpr int InfoBoxTickOffsetX = 78;
constexpr int InfoBoxTickOffsetY = 35;
constexpr int InfoBoxCrossOffsetX = 34;
constexpr int InfoBoxCrossOffsetY = 35;

// The paint token: the owner sets it true before painting its panels and hands the same bool
// to each in a fixed order. Records the token in bActive, and answers whether this panel draws:
// it is shown and the token is still true, in which case the token is taken (set false).
bool TakePaintToken(bool& bToken, bool bShown, bool& bActive);

// The panels' font: "infobox" size (default 8), the skin face, bold.
wxFont MakeInfoBoxFont();
// White.
wxColour InfoBoxTextColour();

// A user-interface image by its name in the image store; the shared empty bitmap for a name
// the store does not know.
wxBitmap& InfoBoxImage(const char* pszName);

// "Menu Bar Box Background" nine-sliced into the rectangle with the border.
void DrawInfoBoxBackground(wxDC& Dc, const wxRect& Rect, const SkinBorder& Border);

// Selects the font and colour and draws the text as one line with its top-left corner at Point.
void DrawInfoBoxText(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point);
// The same, broken at blanks into lines of at most nWidth pixels, one below the other from
// Point down; a text that fits is the one line above. A word wider than nWidth is drawn with the
// whole text in a smaller size of the font that fits it (see FitFontToRoom), and stands on a
// line of its own only where even the smallest is too wide.
void DrawInfoBoxText(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point, int nWidth);
// The text as one line from Point, in Font or, where it would be wider than nWidth, a smaller
// size of it that fits (see FitFontToRoom). The dc keeps the font it was drawn in.
void DrawInfoBoxLine(wxDC& Dc, const wxFont& Font, const wxColour& Colour, const wxString& Text,
                     const wxPoint& Point, int nWidth);
// The width the panel's text may take: the rectangle less the text's offset on both sides.
int InfoBoxTextWidth(const wxRect& Rect, const wxPoint& TextOffset);

// Gives the buttons their "SMALL" tick and cross faces (pressed, over, unpressed, so each is
// as big as its pressed face) and the ids 1 and 2.
void SetUpTickButton(ButtonControl& Tick);
void SetUpCrossButton(ButtonControl& Cross);

// Puts both buttons at their offsets from the panel's top-left corner.
void PlaceInfoBoxButtons(ButtonControl& Tick, ButtonControl& Cross, const wxRect& Rect);

// The text translated, with each "%u" in it replaced by the next of the numbers in decimal and
// "%%" by "%". The numbers are put in by hand rather than by using the translation as a format,
// so a catalogue entry with a wrong conversion cannot misread the arguments; a "%u" beyond the
// numbers given, and any other conversion, is left as it stands.
wxString TranslateWithNumbers(const char* pszText, std::initializer_list<unsigned> Numbers);
// The same without translating (for a text that is already translated).
wxString FillNumbers(const wxString& Text, std::initializer_list<unsigned> Numbers);

// The skeleton of a panel with a tick and a cross button. It adds no virtual operation to
// IBaseControl's, so a panel built on it has the same ones as any other panel. The mouse
// forwarders take the panel (the address the owner subscribed with) as their context.
class InfoBoxPanel : public IBaseControl {
public:
  InfoBoxPanel(const InfoBoxPanel&) = delete;
  InfoBoxPanel& operator=(const InfoBoxPanel&) = delete;
  virtual ~InfoBoxPanel();

  void RequestRepaint() override {}
  void Notify() override {}

  // The panel's place in window coordinates.
  void SetRect(const wxRect& Rect) { rect = Rect; }
  const wxRect& GetRect() const { return rect; }

  int GetState() const { return state.GetState(); }
  // The state that was current before the last change.
  int GetPreviousState() const { return state.GetPreviousState(); }

  // Subscribes to the panel's actions; an identical pair is not added twice.
  void AddListener(MessageEvent::Callback pCallback, void* pContext) {
    Messages.Subscribe(pCallback, pContext);
  }

  // Hands the point to the panel's controls; each reacts only to points on it. A panel made
  // to take points only when on the screen drops them unless it is shown and active.
  void OnMotion(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftDown(IBaseControl* pOwner, const wxPoint& Point);
  void OnLeftUp(IBaseControl* pOwner, const wxPoint& Point);
  // The same, for subscribing to the owner's point events with the panel as context.
  static void OnMotionForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftDownForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);
  static void OnLeftUpForwarder(IBaseControl* pOwner, const wxPoint& Point, void* pContext);

  const ButtonControl& GetTickButton() const { return tickButton; }
  const ButtonControl& GetCrossButton() const { return crossButton; }

protected:
  // Reads the border from the skin under the prefix (7 on every side by default), gives the
  // tick and cross buttons their faces and ids, and subscribes pOnButton to both with the
  // panel as context. The controls that take points are added to buttons by the panel, in
  // the order it draws them.
  InfoBoxPanel(const char* pszBorderPrefix, MessageEvent::Callback pOnButton,
               bool bPointsOnlyWhenActive);

  // Makes the state current at once and recomputes bShown; true when it changed.
  bool ApplyState(int nState);
  // Takes the paint token (TakePaintToken with this panel's flags).
  bool TakeToken(bool& bToken) { return TakePaintToken(bToken, bShown, bActive); }
  // Sends the confirm action for a message from the tick and the cancel action for one from
  // the cross. The button's own id decides, not an action value, so an action value that
  // happens to equal the other button's id cannot send both actions.
  void SendButtonAction(const AMessageType& Message);

  MessageEvent Messages{this};
  SkinBorder border;
  ButtonControl tickButton;
  ButtonControl crossButton;
  wxRect rect{0, 0, 0, 0};
  // The controls that are drawn together and take the mouse points; not owning.
  ResourceCollection buttons;
  StateMachine state;

public:
  // Action values the owner writes after construction; None until then.
  PanelAction nConfirmAction{PanelAction::None};
  PanelAction nCancelAction{PanelAction::None};
  // The current state is not 0.
  bool bShown{false};
  // The token's value at the last paint: a panel that was not offered the paint sends nothing.
  bool bActive{false};

private:
  const bool bPointsOnlyWhenActive;
};

// A panel that says in one line of text what its state is, with the tick and cross buttons
// drawn only in the states that ask for them.
class InfoBoxPrompt : public InfoBoxPanel {
public:
  // Makes the state current at once and recomputes bShown. A state outside the panel's table
  // shows the text of the last state drawn.
  void SetState(int nState) { ApplyState(nState); }

  // The text drawn in the current state (set at each paint).
  const wxString& GetStateText() const { return stateText; }

  // The buttons' subscriber (context: the panel): sends the panel's action for a click on
  // the tick or the cross, but only from a shown panel that had the paint token at its last
  // paint and is in a state that shows its buttons.
  static void OnButton(IBaseControl* pOwner, const AMessageType& Message, void* pContext);

protected:
  // The border and the text position come from the skin under the prefixes; pShowsButtons
  // answers for a state whether the buttons are drawn and take clicks. Starts hidden.
  InfoBoxPrompt(const char* pszBorderPrefix, const char* pszTextPrefix, bool (*pShowsButtons)(int));

  // Draws the panel when it is shown and the token is still true, taking the token: the
  // background, the buttons in a state that shows them, and Text (which becomes the state
  // text), broken into lines that fit the panel. The panel's font stays selected in the dc.
  // Text is asked for only when the panel draws. True when it drew.
  template <typename TextForState> bool PaintPrompt(wxDC& Dc, bool& bToken, TextForState Text) {
    if (!TakeToken(bToken))
      return false;
    DrawPrompt(Dc, Text());
    return true;
  }

private:
  void DrawPrompt(wxDC& Dc, const wxString& Text);

  wxFont font;
  wxColour textColour;
  wxString stateText;
  wxRect textPosition;
  bool (*const pShowsButtons)(int);
};
