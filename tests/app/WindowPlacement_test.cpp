// The saved window rectangle fitted onto the displays there are.

#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Found by the test framework's printer beside ScreenRect, so a failure shows the rectangles.
static void PrintTo(const ScreenRect& r, std::ostream* pOut) {
  *pOut << "(" << r.nLeft << ", " << r.nTop << ", " << r.nWidth << " x " << r.nHeight << ")";
}

namespace {

TEST(WindowPlacement, FitsTheSavedRectangleOntoADisplay) {
  const ScreenRect Wide{0, 0, 1280, 720};
  const ScreenRect Small{0, 0, 1024, 600};
  // A work area below a 30-pixel panel at the top.
  const ScreenRect Panelled{0, 30, 800, 570};
  // Two displays side by side, the second to the right of the first.
  const std::vector<ScreenRect> Pair = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  struct Case {
    const char* pszName;
    ScreenRect Saved;
    std::vector<ScreenRect> Areas;
    int nPrimary;
    ScreenRect Want;
  } const Cases[] = {
      {"on the screen: unchanged", {20, 50, 1000, 600}, {Wide}, 0, {20, 50, 1000, 600}},
      {"the default on a small screen", {20, 50, 1000, 700}, {Small}, 0, {20, 0, 1000, 600}},
      {"off to the right", {900, 50, 1000, 600}, {Wide}, 0, {280, 50, 1000, 600}},
      {"below the bottom", {20, 700, 640, 480}, {Wide}, 0, {20, 240, 640, 480}},
      {"larger than the screen", {-5, -5, 1600, 1200}, {Small}, 0, {0, 0, 1024, 600}},
      {"negative coordinates", {-300, -200, 640, 480}, {Wide}, 0, {0, 0, 640, 480}},
      {"under a panel", {0, 0, 1000, 700}, {Panelled}, 0, {0, 30, 800, 570}},
      {"on the second display: unchanged", {1500, 100, 800, 600}, Pair, 0, {1500, 100, 800, 600}},
      {"on a second display that has gone", {1500, 100, 800, 600}, {Wide}, 0, {480, 100, 800, 600}},
      {"on no display: to the primary", {-3000, 100, 800, 600}, Pair, 1, {1280, 100, 800, 600}},
      {"straddling: mostly on the second", {1000, 100, 800, 600}, Pair, 0, {1280, 100, 800, 600}},
      {"straddling: mostly on the first", {1000, 100, 400, 600}, Pair, 1, {880, 100, 400, 600}},
      {"too small: the minimum size", {20, 50, 50, 60}, {Wide}, 0, {20, 50, 200, 400}},
      {"no size at all", {20, 50, 0, -10}, {Wide}, 0, {20, 50, 200, 400}},
      {"a work area below the minimum", {0, 0, 1000, 700}, {{0, 0, 640, 350}}, 0, {0, 0, 640, 350}},
      {"primary out of range: the first", {5000, 5000, 300, 400}, Pair, 7, {980, 624, 300, 400}},
      {"no displays known: unchanged", {5000, 5000, 300, 400}, {}, 0, {5000, 5000, 300, 400}},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(FitWindowRect(c.Saved, c.Areas, c.nPrimary), c.Want);
  }
}

} // namespace
