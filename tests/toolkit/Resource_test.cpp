#include "toolkit/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/ControlTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

TEST(StateMachine, RequestTakesEffectAtTheNextUpdate) {
  StateMachine s;
  EXPECT_EQ(s.GetState(), 0);
  EXPECT_FALSE(s.Update()); // nothing requested
  s.RequestState(1);
  EXPECT_EQ(s.GetState(), 0);
  EXPECT_TRUE(s.Update());
  s.RequestState(2);
  EXPECT_TRUE(s.Update());
  EXPECT_EQ(s.GetState(), 2);
  EXPECT_EQ(s.GetPreviousState(), 1);
  EXPECT_FALSE(s.Update()); // a second update changes nothing
  EXPECT_EQ(s.GetState(), 2);
  EXPECT_EQ(s.GetPreviousState(), 1);
  s.RequestState(2); // asking for the current state is no change either
  EXPECT_FALSE(s.Update());
  EXPECT_EQ(s.GetPreviousState(), 1);
}

namespace {

const wxColour kUnpressed(200, 0, 0), kPressed(0, 200, 0), kOver(0, 0, 200);

// A 20 x 20 button at origin (5, 5) with offset (10, 10): it covers x and y
// from 15 to 34.
struct ButtonFixture {
  ButtonFixture() {
    Button.SetPressedBitmap(SolidBitmap(20, 20, kPressed));
    Button.SetUnpressedBitmap(SolidBitmap(20, 20, kUnpressed));
    Button.SetOverBitmap(SolidBitmap(20, 20, kOver));
    Button.SetOrigin(wxPoint(5, 5));
    Button.SetOffset(wxPoint(10, 10));
    Button.nId = 7;
    Button.Subscribe(&MessageLog::Record, &Log);
    Button.Subscribe(&ButtonFixture::SeeToggled, this);
  }

  static void SeeToggled(IBaseControl*, const AMessageType&, void* pContext) {
    auto* p = static_cast<ButtonFixture*>(pContext);
    p->aToggledSeen.push_back(p->Button.IsToggled());
  }

  void Play(const std::string& sScript) {
    PlayMouse(Button, &Owner, sScript, wxPoint(20, 20), wxPoint(60, 60));
  }

  // The state the next draw shows.
  int StateShown() {
    Button.GetStateMachine().Update();
    return Button.GetState();
  }

  ButtonControl Button;
  RepaintCounter Owner;
  MessageLog Log;
  std::vector<bool> aToggledSeen;
};

} // namespace

TEST(ButtonControlBase, RectangleAndHitTest) {
  ButtonFixture f;
  EXPECT_EQ(f.Button.GetRect(), wxRect(15, 15, 20, 20));
  struct Case {
    int x, y;
    bool bHit;
  } const aCases[] = {
      {15, 15, true},  {34, 34, true},  {25, 25, true}, // corners and middle
      {35, 20, false}, {20, 35, false},                 // right and bottom edges are outside
      {14, 20, false}, {20, 14, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(f.Button.HitTest(wxPoint(c.x, c.y)), c.bHit);
  }
}

TEST(ButtonControlBase, SizeFollowsThePressedBitmap) {
  ButtonControl Button;
  EXPECT_EQ(Button.GetSize(), wxSize(20, 20));
  Button.SetPressedBitmap(SolidBitmap(30, 12, kPressed));
  EXPECT_EQ(Button.GetSize(), wxSize(30, 12));
  Button.SetUnpressedBitmap(SolidBitmap(40, 40, kUnpressed));
  EXPECT_EQ(Button.GetSize(), wxSize(30, 12));
  Button.SetOverBitmap(SolidBitmap(50, 50, kOver));
  EXPECT_EQ(Button.GetSize(), wxSize(30, 12));

  // Unpressed face first: 0 x 0 until the pressed face arrives and sets the size.
  ButtonControl Other;
  Other.SetUnpressedBitmap(SolidBitmap(40, 40, kUnpressed));
  EXPECT_EQ(Other.GetSize(), wxSize(0, 0));
  EXPECT_FALSE(Other.HitTest(wxPoint(0, 0)));
  Other.SetPressedBitmap(SolidBitmap(25, 25, kPressed));
  EXPECT_EQ(Other.GetSize(), wxSize(25, 25));
}

TEST(ButtonControl, MouseSequences) {
  struct Case {
    const char* pszScript;
    int nFires;
    int nStateShown;
    int nRepaints;
  } const aCases[] = {
      {"m+ d+ u+", 1, 2, 3},       // an ordinary click
      {"d+ u+", 1, 2, 2},          // press and release with nothing between
      {"d+ w u+ w", 1, 2, 2},      // draws between change nothing
      {"m+ d+ m- m+ u+", 1, 2, 5}, // off and back on with the press held
      {"m+ d+ m+ m+ u+", 1, 2, 5}, // pressed: every motion on it asks for 3 again
      {"m+ d+ u-", 0, 1, 3},       // released elsewhere
      {"m+ d+ m- u-", 0, 1, 3},    // left while pressed, released elsewhere
      {"d- m+ u+", 1, 2, 1},       // a drag from elsewhere ending on it clicks too
      {"d- u+", 1, 1, 0},          // the same without hover: the state stays
      {"m+ m+ m- m-", 0, 1, 2},    // hover on and off, repeats change nothing
      {"m+ u-", 0, 1, 2},          // release off a hovered button
      {"u+", 1, 1, 0},             // a lone release clicks; a new button shows 1, never 0
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszScript);
    ButtonFixture f;
    f.Play(c.pszScript);
    EXPECT_EQ(static_cast<int>(f.Log.aEntries.size()), c.nFires);
    EXPECT_EQ(f.StateShown(), c.nStateShown);
    EXPECT_EQ(f.Owner.nRepaints, c.nRepaints);
    EXPECT_FALSE(f.Button.IsPressed());
    for (const MessageLog::Entry& e : f.Log.aEntries) {
      EXPECT_EQ(e.nId, 7);
      EXPECT_EQ(e.nType, AMessageType::nTypeId);
      EXPECT_EQ(e.pOwner, static_cast<IBaseControl*>(&f.Button));
    }
  }
}

TEST(ButtonControl, ToggleFlipsAfterTheSubscribersRan) {
  ButtonFixture f;
  f.Button.nToggleMode = 1;
  f.Play("d+ u+ d+ u+ d+ u+");
  EXPECT_EQ(f.aToggledSeen, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(f.Button.IsToggled());
  f.Play("d- u+"); // a release over it flips also after a press elsewhere
  EXPECT_FALSE(f.Button.IsToggled());

  ButtonFixture Plain; // without toggle mode the flag never moves
  Plain.Play("d+ u+");
  EXPECT_FALSE(Plain.Button.IsToggled());
}

TEST(ButtonControl, DrawsTheFaceOfItsState) {
  struct Case {
    const char* pszName;
    int nState;
    int nToggleMode;
    bool bToggled;
    wxColour Want;
  } const aCases[] = {
      {"normal", 1, 0, false, kUnpressed},
      {"hover", 2, 0, false, kOver},
      {"pressed", 3, 0, false, kPressed},
      {"toggled normal", 1, 1, true, kPressed},
      {"toggled hover", 2, 1, true, kOver},
      {"toggled flag without toggle mode", 1, 0, true, kUnpressed},
      {"unknown state draws nothing", 9, 0, false, *wxWHITE},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ButtonFixture f;
    f.Button.nToggleMode = c.nToggleMode;
    f.Button.SetToggled(c.bToggled);
    f.Button.SetState(c.nState);
    const wxImage Image = RenderToImage(50, 50, *wxWHITE, [&](wxDC& Dc) { f.Button.Draw(Dc); });
    EXPECT_EQ(PixelAt(Image, 15, 15), c.Want);
    EXPECT_EQ(PixelAt(Image, 34, 34), c.Want);
    EXPECT_EQ(PixelAt(Image, 14, 14), *wxWHITE);
    EXPECT_EQ(PixelAt(Image, 35, 35), *wxWHITE);
    EXPECT_EQ(f.Button.GetState(), c.nState); // the draw applied the request
  }
}

TEST(ButtonControl, DrawsThroughTheMask) {
  wxBitmap Face = SolidBitmap(20, 20, kUnpressed);
  {
    wxMemoryDC Dc(Face);
    Dc.SetPen(*wxTRANSPARENT_PEN);
    Dc.SetBrush(wxBrush(*wxBLACK));
    Dc.DrawRectangle(0, 0, 10, 20);
  }
  Face.SetMask(new wxMask(Face, *wxBLACK));
  ButtonControl Button;
  Button.SetPressedBitmap(Face);
  Button.SetUnpressedBitmap(Face);
  const wxImage Image = RenderToImage(20, 20, *wxWHITE, [&](wxDC& Dc) { Button.Draw(Dc); });
  EXPECT_EQ(PixelAt(Image, 5, 10), *wxWHITE);
  EXPECT_EQ(PixelAt(Image, 15, 10), kUnpressed);
}

namespace {

// A member that logs what it is asked and answers a fixed hit test.
struct LoggedResource : Resource {
  LoggedResource(const char* pszNameIn, std::vector<std::string>* pLogIn, bool bHitIn)
      : pszName(pszNameIn), pLog(pLogIn), bHit(bHitIn) {}
  void OnLeftUp(IBaseControl*, const wxPoint&) override { Log("up"); }
  void OnMotion(IBaseControl*, const wxPoint&) override { Log("motion"); }
  void OnLeftDown(IBaseControl*, const wxPoint&) override { Log("down"); }
  void Draw(wxDC&) override { Log("draw"); }
  bool HitTest(const wxPoint&) const override {
    Log("hit");
    return bHit;
  }
  void Log(const char* pszWhat) const { pLog->push_back(std::string(pszName) + " " + pszWhat); }

  const char* pszName;
  std::vector<std::string>* pLog;
  bool bHit;
};

} // namespace

TEST(ResourceCollection, MembersInOrderWithoutDuplicates) {
  std::vector<std::string> aLog;
  LoggedResource a("a", &aLog, true), b("b", &aLog, false), c("c", &aLog, false);
  ResourceCollection Members;
  Members.Add(&a);
  Members.Add(&b);
  Members.Add(&a); // already there
  Members.Add(nullptr);
  Members.Add(&c);
  EXPECT_EQ(Members.Count(), 3);

  RepaintCounter Owner;
  wxBitmap Scratch(1, 1, 24);
  wxMemoryDC Dc(Scratch);
  Members.OnLeftDown(&Owner, wxPoint(1, 1));
  Members.OnMotion(&Owner, wxPoint(1, 1));
  Members.OnLeftUp(&Owner, wxPoint(1, 1));
  Members.Draw(Dc);
  EXPECT_TRUE(Members.HitTest(wxPoint(1, 1))); // a hits first; b and c are still asked
  EXPECT_EQ(aLog, (std::vector<std::string>{"a down", "b down", "c down", "a motion", "b motion",
                                            "c motion", "a up", "b up", "c up", "a draw", "b draw",
                                            "c draw", "a hit", "b hit", "c hit"}));

  aLog.clear();
  Members.Remove(&a);
  Members.Remove(&a); // absent: nothing
  EXPECT_FALSE(Members.Contains(&a));
  EXPECT_FALSE(Members.HitTest(wxPoint(1, 1)));
  EXPECT_EQ(aLog, (std::vector<std::string>{"b hit", "c hit"}));
}

TEST(ResourceCollection, LaterMembersPaintOverEarlierOnes) {
  ButtonFixture Under, Over;
  Over.Button.SetUnpressedBitmap(SolidBitmap(20, 20, kOver));
  Over.Button.SetOffset(wxPoint(20, 20)); // covers 25 to 44
  ResourceCollection Members;
  Members.Add(&Under.Button);
  Members.Add(&Over.Button);
  const wxImage Image = RenderToImage(50, 50, *wxWHITE, [&](wxDC& Dc) { Members.Draw(Dc); });
  EXPECT_EQ(PixelAt(Image, 20, 20), kUnpressed);
  EXPECT_EQ(PixelAt(Image, 30, 30), kOver);
  EXPECT_EQ(PixelAt(Image, 40, 40), kOver);
}
