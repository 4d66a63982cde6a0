// How well the window's texts and lines stand out from what they are drawn on, measured in real
// paints of the window: the shipped demonstrations played into it, the network view flat and
// in 3D, and the window's own paint handler drawing into an image.  Contrast is the relative
// luminance ratio of the accessibility guidelines: text must reach 4.5:1, lines 3:1.
//
// A text's ink is the colour of its solid pixels; what lies under it is every colour that makes
// up at least a tenth of its surroundings (the pixels of its box that are neither ink nor the
// ink's soft edge), so that a one-pixel outline it happens to cross does not decide, but the
// ground it stands on does.  A line's ground is what the same paint shows without the line.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "app/DrawingInstance.h"
#include "app/SignalSecurityView.h"
#include "app/UnitPainters.h"
#include "app/WirelessMonitor.h"
#include "app/WirelessUnit.h"
#include "comms/LinkMatrix.h"
#include "comms/UnitStatus.h"
#include "toolkit/Skin.h"

namespace {

constexpr double TextContrast = 4.5;
constexpr double LineContrast = 3.0;

struct Rgb {
  unsigned char r, g, b;
  bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

std::string Hex(const Rgb& c) {
  char sz[8];
  snprintf(sz, sizeof sz, "#%02x%02x%02x", c.r, c.g, c.b);
  return sz;
}

double Luminance(const Rgb& c) {
  auto Linear = [](unsigned char v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

double Contrast(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb At(const wxImage& Image, int x, int y) {
  return Rgb{Image.GetRed(x, y), Image.GetGreen(x, y), Image.GetBlue(x, y)};
}

// The weakest contrast between the ink and the colours that a fair share of its ground shows;
// the ground's colour that gives it is written to pWorst.  Infinity for an empty ground.
double WeakestContrast(const Rgb& Ink, const std::vector<Rgb>& Ground, Rgb* pWorst) {
  std::map<Rgb, size_t> Shares;
  for (const Rgb& c : Ground)
    Shares[c]++;
  double dWeakest = INFINITY;
  for (const auto& [Colour, nCount] : Shares) {
    if (nCount * 10 < Ground.size())
      continue;
    const double d = Contrast(Ink, Colour);
    if (d < dWeakest) {
      dWeakest = d;
      *pWorst = Colour;
    }
  }
  return dWeakest;
}

// Ink pixels given as a mask over the image: the ground is every other pixel of their box
// (grown by two) that does not touch an ink pixel.
std::vector<Rgb> GroundAround(const wxImage& Image, const std::vector<bool>& Ink) {
  const int W = Image.GetWidth(), H = Image.GetHeight();
  int x0 = W, y0 = H, x1 = -1, y1 = -1;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (Ink[static_cast<size_t>(y * W + x)]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  std::vector<Rgb> Ground;
  auto InkNear = [&](int x, int y) {
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < W && v < H && Ink[static_cast<size_t>(v * W + u)])
          return true;
      }
    return false;
  };
  for (int y = std::max(y0 - 2, 0); y <= std::min(y1 + 2, H - 1); y++)
    for (int x = std::max(x0 - 2, 0); x <= std::min(x1 + 2, W - 1); x++)
      if (!InkNear(x, y))
        Ground.push_back(At(Image, x, y));
  return Ground;
}

// The toolkit's drawing of the window's client area into an image of the test's own: the
// window's paint handler runs as it does for the screen, and no other window on the shared
// display can cover what it drew.  The drawing calls are looked up in the toolkit's libraries,
// which the window already has loaded.
wxImage PaintOf(WirelessMonitor& w) {
  using SurfaceCreate = void* (*)(int, int, int);
  using Create = void* (*)(void*);
  using Release = void (*)(void*);
  using GetData = unsigned char* (*)(void*);
  using GetStride = int (*)(void*);
  using WidgetDraw = void (*)(void*, void*);
  static const auto pSurfaceCreate =
      reinterpret_cast<SurfaceCreate>(dlsym(RTLD_DEFAULT, "cairo_image_surface_create"));
  static const auto pCreate = reinterpret_cast<Create>(dlsym(RTLD_DEFAULT, "cairo_create"));
  static const auto pDestroy = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "cairo_destroy"));
  static const auto pFlush = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "cairo_surface_flush"));
  static const auto pSurfaceDestroy =
      reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "cairo_surface_destroy"));
  static const auto pData =
      reinterpret_cast<GetData>(dlsym(RTLD_DEFAULT, "cairo_image_surface_get_data"));
  static const auto pStride =
      reinterpret_cast<GetStride>(dlsym(RTLD_DEFAULT, "cairo_image_surface_get_stride"));
  static const auto pDraw = reinterpret_cast<WidgetDraw>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
  if (!pSurfaceCreate || !pCreate || !pDestroy || !pFlush || !pSurfaceDestroy || !pData ||
      !pStride || !pDraw) {
    ADD_FAILURE() << "the toolkit's drawing calls are not loaded";
    return wxImage();
  }
  const wxSize Size = w.GetClientSize();
  constexpr int FormatRgb24 = 1;
  void* pSurface = pSurfaceCreate(FormatRgb24, Size.GetWidth(), Size.GetHeight());
  void* pCairo = pCreate(pSurface);
  pDraw(w.m_wxwindow, pCairo);
  pDestroy(pCairo);
  pFlush(pSurface);
  const unsigned char* pBytes = pData(pSurface);
  const int nStride = pStride(pSurface);
  wxImage Image(Size.GetWidth(), Size.GetHeight());
  for (int y = 0; y < Size.GetHeight(); y++)
    for (int x = 0; x < Size.GetWidth(); x++) {
      uint32_t v;
      memcpy(&v, pBytes + y * nStride + 4 * x, sizeof v);
      Image.SetRGB(x, y, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    }
  pSurfaceDestroy(pSurface);
  return Image;
}

struct Scene {
  const char* pszDemo;
  bool b3D;
};
const Scene Scenes[] = {
    {"quillmardemo-house.txt", false},
    {"quillmardemo-house.txt", true},
    {"quillmardemo-extended.txt", false},
    {"quillmardemo-extended.txt", true},
};

std::string NameOf(const Scene& s) {
  return std::string(s.pszDemo) + (s.b3D ? ", 3D view" : ", network view");
}

class ContrastTest : public MainWindowTest {
protected:
  // The window at the screenshots' size, a shipped demonstration played into it at once (its
  // pacing, restarts and held buttons taken out) and held at its end in the network view, and
  // every animation come to rest.
  WirelessMonitor& Play(const Scene& s) {
    const std::string sPath = std::string(home.Path()) + "/demo.txt";
    std::ifstream In(ShippedFile(s.pszDemo));
    std::ofstream Out(sPath);
    std::string sLine;
    while (std::getline(In, sLine)) {
      std::istringstream Words(sLine);
      std::string sTime, sWord;
      if (!(Words >> sTime >> sWord) || sTime[0] == '#')
        continue;
      if (sWord == "restart" || sWord == "button" || sWord == "wait")
        continue;
      Out << "0.0" << sLine.substr(sLine.find(sTime) + sTime.size()) << "\n";
    }
    Out << "0.0 view 1\n0.0 view3d " << (s.b3D ? 1 : 0) << "\n0.0 wait\n";
    Out.close();
    WirelessMonitor& w = Build();
    EXPECT_TRUE(w.Connect(AString(sPath.c_str())));
    w.SetClientSize(1000, 700);
    w.Show();
    for (int i = 0; i < 400 && !w.IsShownOnScreen(); i++) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
    EXPECT_TRUE(w.IsShownOnScreen());
    for (int i = 0; i < 2000 && !Drive(w).IsPlaybackHeld(); i++)
      Tick();
    EXPECT_TRUE(Drive(w).IsPlaybackHeld());
    Settle(w, 600);
    return w;
  }

  // Ticks of the main timer, every tenth followed by a paint: the paint lays the chart and the
  // drawing area out and settles the hover, as it does on the screen.
  void Settle(WirelessMonitor& w, int nTicks) {
    for (int i = 0; i < nTicks; i++) {
      Tick();
      if (i % 10 == 0)
        PaintOf(w);
    }
  }
};

// The type labels of the unit pictures, wherever a unit stands as a bare icon: the label is the
// picture's black ink in its lower part, and each one that no other unit covers is measured.
TEST_F(ContrastTest, UnitLabelsStandOutFromTheNetworkView) {
  for (const Scene& s : Scenes) {
    SCOPED_TRACE(NameOf(s));
    WirelessMonitor& w = Play(s);
    const wxImage Paint = PaintOf(w);
    const int W = Paint.GetWidth(), H = Paint.GetHeight();
    int nMeasured = 0;
    for (int i = 0; i < Drive(w).InstanceCount(); i++) {
      const WirelessDeviceDrawingInstance* p = InstanceAt(i);
      if (!p->bPrimary || p->nDisplayKind != WirelessDeviceDrawingInstance::ShowIcon ||
          p->NewestStatus() == nullptr || p->pUnit == nullptr)
        continue;
      const wxImage Picture = p->pUnit->GetIconBitmap(0).ConvertToImage();
      if (!Picture.IsOk())
        continue;
      const wxPoint At0 = p->hitRect.GetTopLeft();
      std::vector<bool> Ink(static_cast<size_t>(W * H), false);
      bool bWhole = true, bAny = false;
      for (int y = Picture.GetHeight() * 3 / 5; y < Picture.GetHeight(); y++)
        for (int x = 0; x < Picture.GetWidth(); x++) {
          const bool bOpaque = !Picture.HasAlpha() || Picture.GetAlpha(x, y) == 255;
          if (!bOpaque || At(Picture, x, y) != Rgb{0, 0, 0})
            continue;
          const int u = At0.x + x, v = At0.y + y;
          if (u < 0 || v < 0 || u >= W || v >= H || At(Paint, u, v) != Rgb{0, 0, 0}) {
            bWhole = false; // another unit lies over this one's label
            continue;
          }
          Ink[static_cast<size_t>(v * W + u)] = true;
          bAny = true;
        }
      if (!bWhole || !bAny)
        continue;
      nMeasured++;
      Rgb Worst{};
      const double d = WeakestContrast(Rgb{0, 0, 0}, GroundAround(Paint, Ink), &Worst);
      EXPECT_GE(d, TextContrast) << "unit " << static_cast<unsigned>(p->NewestStatus()->GetIndex())
                                 << " at " << At0.x << "," << At0.y << ": black on " << Hex(Worst);
    }
    EXPECT_GE(nMeasured, 5);
  }
}

// The chart's collecting message, while the network picture is incomplete: its ink is the
// panel text colour, laid over the strip and its grey columns.
TEST_F(ContrastTest, CollectingMessageStandsOutFromTheChart) {
  for (const Scene& s : Scenes) {
    SCOPED_TRACE(NameOf(s));
    WirelessMonitor& w = Play(s);
    ASSERT_TRUE(Drive(w).SignalView().bShown);
    Drive(w).Links().nLinkQuality = 100;
    const wxImage Complete = PaintOf(w);
    Drive(w).Links().nLinkQuality = 75;
    const wxImage Collecting = PaintOf(w);
    const wxRect& r = Drive(w).SignalView().rect;
    const int W = Collecting.GetWidth();
    const Rgb Ink{g_PanelTextColour.Red(), g_PanelTextColour.Green(), g_PanelTextColour.Blue()};
    std::vector<bool> Mask(static_cast<size_t>(W * Collecting.GetHeight()), false);
    int nInk = 0;
    for (int y = r.y; y < r.y + r.height - g_PanelBorder.nBottom; y++)
      for (int x = r.x; x < r.x + r.width; x++)
        if (At(Collecting, x, y) == Ink && At(Complete, x, y) != Ink) {
          Mask[static_cast<size_t>(y * W + x)] = true;
          nInk++;
        }
    ASSERT_GT(nInk, 200) << "no collecting message drawn";
    Rgb Worst{};
    EXPECT_GE(WeakestContrast(Ink, GroundAround(Collecting, Mask), &Worst), TextContrast)
        << Hex(Ink) << " on " << Hex(Worst);
  }
}

// The system devices box's title and count, in the panel text colour in the box's gutter.
TEST_F(ContrastTest, BoxCaptionsStandOutFromTheirGutter) {
  for (const Scene& s : Scenes) {
    if (s.b3D)
      continue; // the same box as the flat view's
    SCOPED_TRACE(NameOf(s));
    WirelessMonitor& w = Play(s);
    const wxImage Paint = PaintOf(w);
    const wxRect& Box = Drive(w).DevicesBox();
    const int W = Paint.GetWidth();
    const Rgb Ink{g_PanelTextColour.Red(), g_PanelTextColour.Green(), g_PanelTextColour.Blue()};
    std::vector<bool> Mask(static_cast<size_t>(W * Paint.GetHeight()), false);
    int nInk = 0;
    // Inside the frame's rim, which is drawn in a dark grey of its own.
    for (int y = Box.GetBottom() - g_PanelGutterSize; y < Box.GetBottom() - 2; y++)
      for (int x = Box.x + g_PanelBorder.nLeft; x < Box.GetRight() - g_PanelBorder.nRight; x++)
        if (At(Paint, x, y) == Ink) {
          Mask[static_cast<size_t>(y * W + x)] = true;
          nInk++;
        }
    ASSERT_GT(nInk, 20) << "no captions drawn";
    Rgb Worst{};
    EXPECT_GE(WeakestContrast(Ink, GroundAround(Paint, Mask), &Worst), TextContrast)
        << Hex(Ink) << " on " << Hex(Worst);
  }
}

// The dashed lines from a hovered unit to the units it hears well, once its information box
// has opened: measured against what the same paint shows without them, and kept off the box.
TEST_F(ContrastTest, NeighbourLinesStandOutAndLeaveTheHoveredBoxClear) {
  for (const Scene& s : Scenes) {
    SCOPED_TRACE(NameOf(s));
    WirelessMonitor& w = Play(s);
    // The unit with the most good links, so that most lines are drawn.
    WirelessDeviceDrawingInstance* pHover = nullptr;
    int nBest = 0;
    for (int i = 0; i < Drive(w).InstanceCount(); i++) {
      WirelessDeviceDrawingInstance* p = InstanceAt(i);
      if (!p->bPrimary || p->NewestStatus() == nullptr || p->NewestStatus()->IsSystem())
        continue;
      int nLinks = 0;
      for (int j = 0; j < Drive(w).InstanceCount(); j++) {
        const WirelessDeviceDrawingInstance* q = InstanceAt(j);
        if (q != p && q->bPrimary && q->NewestStatus() != nullptr &&
            Drive(w).Links().IsGoodLink(p->NewestStatus()->GetIndex(),
                                        q->NewestStatus()->GetIndex()))
          nLinks++;
      }
      if (nLinks > nBest)
        nBest = nLinks, pHover = p;
    }
    ASSERT_NE(pHover, nullptr) << "no unit has a good link";
    const wxPoint Centre = GetUnitDrawingStyle().deviceCentre;
    Drive(w).RestPointerAt(wxPoint(pHover->drawPos.x + g_BoxIconOffset.x + Centre.x,
                                   pHover->drawPos.y + g_BoxIconOffset.y + Centre.y));
    Settle(w, 40);
    ASSERT_EQ(Drive(w).HoveredInstance(), pHover);
    ASSERT_EQ(pHover->nDisplayKind, WirelessDeviceDrawingInstance::ShowInfoBox);

    const wxImage With = PaintOf(w);
    const wxPen Pen = Drive(w).SignalView().visibilityPen;
    Drive(w).SignalView().visibilityPen = wxPen(*wxBLACK, 2, wxPENSTYLE_TRANSPARENT);
    const wxImage Without = PaintOf(w);
    Drive(w).SignalView().visibilityPen = Pen;

    const Rgb Ink{Pen.GetColour().Red(), Pen.GetColour().Green(), Pen.GetColour().Blue()};
    std::vector<Rgb> Ground;
    int nOnBox = 0;
    for (int y = 0; y < With.GetHeight(); y++)
      for (int x = 0; x < With.GetWidth(); x++) {
        if (At(With, x, y) != Ink || At(Without, x, y) == Ink)
          continue;
        Ground.push_back(At(Without, x, y));
        if (pHover->hitRect.Contains(x, y))
          nOnBox++;
      }
    ASSERT_GT(Ground.size(), 20u) << "no lines drawn";
    Rgb Worst{};
    EXPECT_GE(WeakestContrast(Ink, Ground, &Worst), LineContrast)
        << Hex(Ink) << " on " << Hex(Worst);
    EXPECT_EQ(nOnBox, 0) << "line pixels over the hovered unit's box";
  }
}

} // namespace

// The links of the mesh, each unit's line to its parent: every link's solid pixels in the
// skin's colour against what lies just beside the line, past its soft edge.  The links are
// what the paint shows in the skin's colour that the same paint without the units' parents
// does not.  Every scene in the skin's own colour, and one in a dark colour a skin may give.
TEST_F(ContrastTest, LinksStandOutFromWhatLiesAroundThem) {
  struct LinkScene {
    Scene s;
    wxColour Colour;
  };
  std::vector<LinkScene> LinkScenes;
  for (const Scene& s : Scenes)
    LinkScenes.push_back({s, g_PrimaryColour});
  LinkScenes.push_back({Scenes[0], wxColour("#1f4a12")});
  const wxColour SkinColour = g_PrimaryColour;
  for (const auto& [s, Colour] : LinkScenes) {
    SCOPED_TRACE(NameOf(s) + " in " + Colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
    g_PrimaryColour = Colour;
    const Rgb Ink{Colour.Red(), Colour.Green(), Colour.Blue()};
    WirelessMonitor& w = Play(s);
    const wxImage With = PaintOf(w);
    std::vector<WirelessDeviceDrawingInstance*> Parents;
    for (int i = 0; i < Drive(w).InstanceCount(); i++) {
      Parents.push_back(InstanceAt(i)->pParent);
      InstanceAt(i)->pParent = nullptr;
    }
    const wxImage Without = PaintOf(w);
    for (int i = 0; i < Drive(w).InstanceCount(); i++)
      InstanceAt(i)->pParent = Parents[static_cast<size_t>(i)];

    const int W = With.GetWidth(), H = With.GetHeight();
    std::vector<bool> AnyLink(static_cast<size_t>(W * H));
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        AnyLink[static_cast<size_t>(y * W + x)] = At(With, x, y) == Ink && At(Without, x, y) != Ink;
    auto LinkAt = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < W && y < H && AnyLink[static_cast<size_t>(y * W + x)];
    };
    auto LinkWithin = [&](int x, int y, int d) {
      for (int v = y - d; v <= y + d; v++)
        for (int u = x - d; u <= x + d; u++)
          if (LinkAt(u, v))
            return true;
      return false;
    };

    int nMeasured = 0;
    for (int i = 0; i < Drive(w).InstanceCount(); i++) {
      const WirelessDeviceDrawingInstance* p = InstanceAt(i);
      if (p->pParent == nullptr)
        continue;
      const wxPoint A = p->pParent->drawPos + g_BoxIconOffset + g_DeviceCentre;
      const wxPoint B = p->drawPos + g_BoxIconOffset + g_DeviceCentre;
      // This link's pixels: the links' pixels along its line.
      auto OnLine = [&](int x, int y) {
        const double dx = B.x - A.x, dy = B.y - A.y, px = x + 0.5 - A.x, py = y + 0.5 - A.y;
        const double d2 = dx * dx + dy * dy;
        const double t = d2 > 0 ? std::clamp((px * dx + py * dy) / d2, 0.0, 1.0) : 0.0;
        return std::hypot(px - t * dx, py - t * dy) <= 1.5;
      };
      std::vector<bool> Mine(static_cast<size_t>(W * H));
      int nInk = 0;
      for (int y = std::max(std::min(A.y, B.y) - 2, 0);
           y <= std::min(std::max(A.y, B.y) + 2, H - 1); y++)
        for (int x = std::max(std::min(A.x, B.x) - 2, 0);
             x <= std::min(std::max(A.x, B.x) + 2, W - 1); x++)
          if (LinkAt(x, y) && OnLine(x, y)) {
            Mine[static_cast<size_t>(y * W + x)] = true;
            nInk++;
          }
      if (nInk < 40)
        continue; // hidden under the units it joins
      // Beside it: two pixels from its ink and off every link's ink and soft edge.
      std::vector<Rgb> Beside;
      std::vector<bool> Taken(static_cast<size_t>(W * H));
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
          if (!Mine[static_cast<size_t>(y * W + x)])
            continue;
          for (int v = std::max(y - 2, 0); v <= std::min(y + 2, H - 1); v++)
            for (int u = std::max(x - 2, 0); u <= std::min(x + 2, W - 1); u++) {
              const size_t k = static_cast<size_t>(v * W + u);
              if (Taken[k] || LinkWithin(u, v, 1))
                continue;
              Taken[k] = true;
              Beside.push_back(At(With, u, v));
            }
        }
      nMeasured++;
      Rgb Worst{};
      EXPECT_GE(WeakestContrast(Ink, Beside, &Worst), LineContrast)
          << "link of unit " << static_cast<unsigned>(p->NewestStatus()->GetIndex()) << ": "
          << Hex(Ink) << " beside " << Hex(Worst);
    }
    EXPECT_GE(nMeasured, 3) << "too few links drawn";
  }
  g_PrimaryColour = SkinColour;
}
