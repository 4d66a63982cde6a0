// The harness every toolkit test stands on: a started toolkit that draws into bitmaps.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <wx/debug.h>

#include "tests/toolkit/ToolkitTestSupport.h"

TEST(ToolkitHarness, DrawsIntoABitmapAndReadsThePixelsBack) {
  const wxImage Image = RenderToImage(20, 10, *wxWHITE, [](wxDC& Dc) {
    Dc.SetPen(*wxTRANSPARENT_PEN);
    Dc.SetBrush(wxBrush(wxColour(200, 10, 30)));
    Dc.DrawRectangle(10, 0, 10, 10);
  });
  EXPECT_EQ(PixelAt(Image, 2, 5), *wxWHITE);
  EXPECT_EQ(PixelAt(Image, 15, 5), wxColour(200, 10, 30));
}

TEST(ToolkitHarness, AToolkitAssertionFailsTheTestInsteadOfOpeningADialog) {
  EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("checked by the harness"), "checked by the harness");
}
