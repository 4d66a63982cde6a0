#pragma once
// A scratch world for the side-bar panel tests: the global settings in a scratch application
// folder (put back after each test), the shipped pictures the panels draw loaded into the image
// store, and helpers that paint a panel into a bitmap, click it, and log what it sends.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "panels/InfoBox.h"
#include "tests/toolkit/ControlTestSupport.h"
#include "tests/toolkit/ImageStoreTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"

// The pictures the panels take from the store.
constexpr const char* PanelImageNames[] = {
    "Menu Bar Box Background",      "Tick Button Pressed SMALL",
    "Tick Button Over SMALL",       "Tick Button Unpressed SMALL",
    "Cross Button Pressed SMALL",   "Cross Button Over SMALL",
    "Cross Button Unpressed SMALL", "Broadcast Progress",
    "Walk Test LED's OFF",          "Walk Test LED's ON"};

constexpr int PaintWidth = 200;
constexpr int PaintHeight = 240;
const wxColour PaintBackground(0, 0, 0);

class PanelTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    const std::string sImages = std::string(QM_SHIPPED_DATA_DIR) + "/User Images";
    Setting("icondir", sImages.c_str());
    for (const char* pszName : PanelImageNames) {
      SCOPED_TRACE(pszName);
      ASSERT_GE(FindImageIndex(pszName), 0);
      ASSERT_TRUE(LoadImageFile(InfoBoxImage(pszName), AString(pszName), false));
    }
  }

  // Replaces a picture for one test (the store is reset after each test).
  static void ReplaceImage(const char* pszName, const wxBitmap& Bitmap) {
    InfoBoxImage(pszName) = Bitmap;
  }

  // Paints the panel with the token into a black bitmap.
  template <class TPanel> static wxImage PaintPanel(TPanel& Panel, bool& bToken) {
    return RenderToImage(PaintWidth, PaintHeight, PaintBackground,
                         [&](wxDC& Dc) { Panel.Paint(Dc, bToken); });
  }
  template <class TPanel> static wxImage PaintPanel(TPanel& Panel) {
    bool bToken = true;
    return PaintPanel(Panel, bToken);
  }

  // What a panel of the rectangle shows with only its background, its text at the offset and,
  // when asked, the tick and cross buttons in their resting faces.
  static wxImage ExpectedFace(const wxRect& Rect, const SkinBorder& Border, const wxString& Text,
                              const wxPoint& TextOffset, bool bButtons) {
    return RenderToImage(PaintWidth, PaintHeight, PaintBackground, [&](wxDC& Dc) {
      NineSlicePainter(Dc, Rect, InfoBoxImage("Menu Bar Box Background"), Border);
      if (bButtons) {
        Dc.DrawBitmap(InfoBoxImage("Tick Button Unpressed SMALL"), Rect.x + InfoBoxTickOffsetX,
                      Rect.y + InfoBoxTickOffsetY, true);
        Dc.DrawBitmap(InfoBoxImage("Cross Button Unpressed SMALL"), Rect.x + InfoBoxCrossOffsetX,
                      Rect.y + InfoBoxCrossOffsetY, true);
      }
      DrawInfoBoxText(Dc, MakeInfoBoxFont(), InfoBoxTextColour(), Text,
                      wxPoint(Rect.x + TextOffset.x, Rect.y + TextOffset.y),
                      InfoBoxTextWidth(Rect, TextOffset));
    });
  }

  static wxImage Blank() {
    return RenderToImage(PaintWidth, PaintHeight, PaintBackground, [](wxDC&) {});
  }

  // The first pixel, in reading order, where two images of the same size differ; (-1, -1) when
  // they are the same.
  static wxPoint FirstDifference(const wxImage& a, const wxImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
      return wxPoint(-2, -2);
    for (int y = 0; y < a.GetHeight(); y++)
      for (int x = 0; x < a.GetWidth(); x++)
        if (PixelAt(a, x, y) != PixelAt(b, x, y))
          return wxPoint(x, y);
    return wxPoint(-1, -1);
  }

  // The leftmost column holding a white text pixel between the rows; -1 when none. The shipped
  // background and buttons have no white in them.
  static int LeftmostWhiteColumn(const wxImage& Image, int nTop, int nBottom) {
    for (int x = 0; x < Image.GetWidth(); x++)
      for (int y = nTop; y < nBottom && y < Image.GetHeight(); y++)
        if (Image.GetRed(x, y) > 200 && Image.GetGreen(x, y) > 200 && Image.GetBlue(x, y) > 200)
          return x;
    return -1;
  }

  // A press and a release at the point through the panel's forwarders, as the main window's
  // point events deliver them.
  template <class TPanel> void Click(TPanel& Panel, const wxPoint& Point) {
    TPanel::OnMotionForwarder(&Owner, Point, &Panel);
    TPanel::OnLeftDownForwarder(&Owner, Point, &Panel);
    TPanel::OnLeftUpForwarder(&Owner, Point, &Panel);
  }

  static wxPoint CentreOf(const wxRect& Rect) {
    return wxPoint(Rect.x + Rect.width / 2, Rect.y + Rect.height / 2);
  }

  // The action values the log received, in order.
  std::vector<int> Actions() const {
    std::vector<int> aIds;
    for (const MessageLog::Entry& e : Log.aEntries)
      aIds.push_back(e.nId);
    return aIds;
  }

  RepaintCounter Owner;
  MessageLog Log;
};
