// A dialog without a caption bar: centred on its parent while the parent settles, moved by a
// drag of its inside, and left where the user put it.

#include "toolkit/WindowPosition.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <cstdlib>
#include <memory>
#include <ostream>

// Found by the test framework's printer, so a failure shows the points.
static void PrintTo(const wxPoint& p, std::ostream* pOut) {
  *pOut << "(" << p.x << ", " << p.y << ")";
}

namespace {

wxPoint CentreOf(const wxRect& r) {
  return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// What the toolkit reports when a window has moved or taken a size, sent at once so that the
// test does not wait on the display.
void Report(wxWindow& Window) {
  wxMoveEvent Move(Window.GetPosition(), Window.GetId());
  Move.SetEventObject(&Window);
  Window.ProcessWindowEvent(Move);
  wxSizeEvent Size(Window.GetSize(), Window.GetId());
  Size.SetEventObject(&Window);
  Window.ProcessWindowEvent(Size);
}

class DialogPlacementTest : public testing::Test {
protected:
  void SetUp() override {
    pParent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(100, 80), wxSize(800, 600));
    pParent->SetMinSize(wxSize(200, 400));
    pParent->Show();
    pDialog =
        new wxDialog(pParent, wxID_ANY, "dialog", wxPoint(0, 0), wxSize(300, 200), wxWANTS_CHARS);
  }
  void TearDown() override {
    placement.reset();
    pDialog->Destroy();
    pParent->Destroy();
  }

  // The parent moved and sized as the toolkit reports it.
  void MoveParent(const wxRect& To) {
    pParent->SetSize(To);
    Report(*pParent);
  }
  bool IsCentred() const {
    const wxPoint d = CentreOf(pDialog->GetRect()) - CentreOf(pParent->GetRect());
    return std::abs(d.x) <= 1 && std::abs(d.y) <= 1;
  }

  wxFrame* pParent{nullptr};
  wxDialog* pDialog{nullptr};
  std::unique_ptr<DialogPlacement> placement;
};

TEST_F(DialogPlacementTest, KeepsToTheCentreOfItsParentWhileTheParentSettles) {
  placement = std::make_unique<DialogPlacement>(*pDialog);
  EXPECT_TRUE(IsCentred());
  // Placed elsewhere by a window manager, then maximised.
  MoveParent(wxRect(40, 30, 800, 600));
  EXPECT_TRUE(IsCentred());
  MoveParent(wxRect(0, 0, 1200, 900));
  EXPECT_TRUE(IsCentred());

  // The dialog on its way to the screen at a size of the toolkit's own is not centred at that
  // size, and is centred again at its own.
  pDialog->SetSize(wxSize(4, 3));
  const wxPoint Before = pDialog->GetPosition();
  MoveParent(wxRect(60, 50, 900, 700));
  EXPECT_EQ(pDialog->GetPosition(), Before);
  pDialog->SetSize(wxSize(300, 200));
  Report(*pDialog);
  EXPECT_TRUE(IsCentred());

  // Where the window manager puts the dialog itself is its own business.
  pDialog->Move(pDialog->GetPosition() + wxPoint(13, 17));
  const wxPoint Placed = pDialog->GetPosition();
  Report(*pDialog);
  EXPECT_EQ(pDialog->GetPosition(), Placed);
}

TEST_F(DialogPlacementTest, ADragMovesTheDialogWithThePointerAndEndsTheFollowing) {
  placement = std::make_unique<DialogPlacement>(*pDialog);
  const wxPoint Start = pDialog->GetPosition();
  const wxPoint Press(Start.x + 40, Start.y + 10);

  // A press and release that do not move the dialog leave it following its parent.
  placement->BeginDrag(Press);
  placement->FollowDrag(Press);
  placement->EndDrag();
  EXPECT_TRUE(placement->IsFollowingParent());

  placement->BeginDrag(Press);
  EXPECT_TRUE(placement->IsDragging());
  placement->FollowDrag(Press + wxPoint(25, -15));
  placement->FollowDrag(Press + wxPoint(-70, 45));
  EXPECT_EQ(pDialog->GetPosition(), Start + wxPoint(-70, 45));
  // The parent moving meanwhile does not take the dialog from under the pointer.
  MoveParent(wxRect(150, 100, 800, 600));
  EXPECT_EQ(pDialog->GetPosition(), Start + wxPoint(-70, 45));
  placement->EndDrag();
  EXPECT_FALSE(placement->IsDragging());
  EXPECT_FALSE(placement->IsFollowingParent());

  // Once moved by the user it stays where it was put; motion after the release moves nothing.
  MoveParent(wxRect(10, 10, 1000, 700));
  placement->FollowDrag(Press);
  EXPECT_EQ(pDialog->GetPosition(), Start + wxPoint(-70, 45));
}

// The placement lets go of the parent when the dialog goes: the parent's events then reach
// only the parent.
TEST_F(DialogPlacementTest, LetsGoOfTheParentWithTheDialog) {
  placement = std::make_unique<DialogPlacement>(*pDialog);
  placement.reset();
  const wxPoint Before = pDialog->GetPosition();
  MoveParent(wxRect(300, 200, 800, 600));
  EXPECT_EQ(pDialog->GetPosition(), Before);
}

} // namespace
