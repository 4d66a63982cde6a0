#include "toolkit/NineSlicePainter.h"

#include <wx/graphics.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

// The pieces cut from the last few sources, kept from one painting to the next: a small frame
// painted at every repaint (a panel's light) is cut once, not at every paint.  An entry holds
// its source, so the pixels it was cut from cannot change under it: a bitmap drawn into or
// loaded anew since no longer shares them, and so finds no entry.  Painting is done on the
// GUI thread only.
struct KeptSource {
  wxBitmap Source;
  std::vector<std::pair<wxRect, wxBitmap>> Cuts;
};
constexpr size_t MaxKeptSources = 8;
// More distinct pieces than a frame of a few sizes needs; beyond it a source is cut afresh.
constexpr size_t MaxKeptCuts = 64;

// Made once and never destroyed: the toolkit is gone by the time statics are.
std::deque<KeptSource>& KeptSources() {
  static auto* pKept = new std::deque<KeptSource>;
  return *pKept;
}

// The kept pieces of Source, made the newest entry; a new entry when it has none.
std::vector<std::pair<wxRect, wxBitmap>>& KeptCutsOf(const wxBitmap& Source) {
  std::deque<KeptSource>& Kept = KeptSources();
  for (auto it = Kept.begin(); it != Kept.end(); ++it) {
    if (it->Source.IsSameAs(Source)) {
      if (it != Kept.begin()) {
        KeptSource Entry = std::move(*it);
        Kept.erase(it);
        Kept.push_front(std::move(Entry));
      }
      return Kept.front().Cuts;
    }
  }
  if (Kept.size() == MaxKeptSources)
    Kept.pop_back();
  Kept.push_front(KeptSource{Source, {}});
  return Kept.front().Cuts;
}

// Draws the pieces of one painting.  Cutting a piece copies the whole source first, which
// costs little for the small frames that are tiled many times: each distinct piece of those
// is cut once and drawn as often as it repeats, at this painting and the next ones.
// A large source (a side bar) is drawn whole through a clip of each piece's place instead,
// where the device can clip: the source is made ready for drawing once and keeps that form
// for every later painting.  Both ways put the same pixels in place, as pieces never overlap
// and are drawn unscaled at whole pixels; devices that scale or mirror get cut pieces.
class PieceCutter {
public:
  PieceCutter(wxDC& Dc, const wxBitmap& Source)
      : Dc(Dc), Source(Source), nSourceWidth(Source.IsOk() ? Source.GetWidth() : 0),
        nSourceHeight(Source.IsOk() ? Source.GetHeight() : 0),
        pContext(nSourceWidth * nSourceHeight >= LargeSource ? ClippingContext(Dc) : nullptr) {}

  int SourceWidth() const { return nSourceWidth; }
  int SourceHeight() const { return nSourceHeight; }

  // Draws the source rectangle at (x, y) with its mask; a piece that is empty or does not lie
  // inside the bitmap is left out.
  void Draw(const wxRect& Piece, int x, int y) {
    if (Piece.width <= 0 || Piece.height <= 0)
      return;
    if (Piece.x < 0 || Piece.y < 0 || Piece.x + Piece.width > nSourceWidth ||
        Piece.y + Piece.height > nSourceHeight)
      return;
    if (pContext == nullptr) {
      Dc.DrawBitmap(Cut(Piece), x, y, true);
      return;
    }
    pContext->PushState();
    pContext->Clip(x, y, Piece.width, Piece.height);
    Dc.DrawBitmap(Source, x - Piece.x, y - Piece.y, true);
    pContext->PopState();
  }

private:
  // Pixels from which a source is drawn through clips rather than cut.
  static constexpr int LargeSource = 128 * 128;

  static wxGraphicsContext* ClippingContext(wxDC& Dc) {
    double dUserX = 0, dUserY = 0, dLogicalX = 0, dLogicalY = 0;
    Dc.GetUserScale(&dUserX, &dUserY);
    Dc.GetLogicalScale(&dLogicalX, &dLogicalY);
    if (dUserX != 1.0 || dUserY != 1.0 || dLogicalX != 1.0 || dLogicalY != 1.0 ||
        Dc.GetLayoutDirection() == wxLayout_RightToLeft)
      return nullptr;
    return Dc.GetGraphicsContext();
  }

  // A large source is cut here only on a device that cannot clip, and its pieces are not
  // kept: they could be as large as the source.
  wxBitmap Cut(const wxRect& Piece) {
    if (pCuts == nullptr)
      pCuts = nSourceWidth * nSourceHeight < LargeSource ? &KeptCutsOf(Source) : &Cuts;
    for (const auto& Entry : *pCuts) {
      if (Entry.first == Piece)
        return Entry.second;
    }
    wxBitmap Cut = Source.GetSubBitmap(Piece);
    if (pCuts->size() < MaxKeptCuts)
      pCuts->emplace_back(Piece, Cut);
    return Cut;
  }

  wxDC& Dc;
  const wxBitmap& Source;
  int nSourceWidth;
  int nSourceHeight;
  wxGraphicsContext* pContext;
  // The pieces of a large source, cut for this painting only.
  std::vector<std::pair<wxRect, wxBitmap>> Cuts;
  // Where this painting's pieces are looked for, chosen at the first piece cut.
  std::vector<std::pair<wxRect, wxBitmap>>* pCuts{nullptr};
};

// Makes the two borders of one axis fit its length: the near border gives up the smaller
// half of the excess, then the far border takes what is left.
void FitBorders(long long nLength, long long& nNear, long long& nFar) {
  if (nNear + nFar <= nLength)
    return;
  const long long nHalfExcess = (nNear + nFar - nLength) / 2;
  nNear = nNear < nHalfExcess ? 0 : nNear - nHalfExcess;
  nNear = std::min(nNear, nLength);
  nFar = nLength - nNear;
}

} // namespace

void NineSlicePainter(wxDC& Dc, const wxRect& Destination, const wxBitmap& Source, unsigned nLeft,
                      unsigned nTop, unsigned nRight, unsigned nBottom) {
  const int X = Destination.x;
  const int Y = Destination.y;
  const int W = Destination.width;
  const int H = Destination.height;
  if (W <= 0 || H <= 0)
    return;

  long long L = nLeft, R = nRight, T = nTop, B = nBottom;
  FitBorders(W, L, R);
  FitBorders(H, T, B);
  // After fitting every border lies within the destination, so the sizes below fit an int.
  const int l = static_cast<int>(L), r = static_cast<int>(R);
  const int t = static_cast<int>(T), b = static_cast<int>(B);

  PieceCutter Pieces(Dc, Source);
  const int SW = Pieces.SourceWidth();
  const int SH = Pieces.SourceHeight();

  // Corners, each only when both of its sizes are non-zero.
  if (l && t)
    Pieces.Draw(wxRect(0, 0, l, t), X, Y);
  if (r && t)
    Pieces.Draw(wxRect(SW - r, 0, r, t), X + W - r, Y);
  if (l && b)
    Pieces.Draw(wxRect(0, SH - b, l, b), X, Y + H - b);
  if (r && b)
    Pieces.Draw(wxRect(SW - r, SH - b, r, b), X + W - r, Y + H - b);

  const int MW = l + r > SW ? 0 : SW - l - r;
  const int MH = t + b > SH ? 0 : SH - t - b;
  // The destination middle, in signed coordinates so that a frame that starts left of or
  // above the device origin keeps its right and bottom edges where they belong.
  const int XR = X + W - r;
  const int YB = Y + H - b;

  // Top and bottom edges, tiled left to right.
  for (int x = X + l; x < XR;) {
    const int w = std::min(XR - x, MW);
    if (w == 0)
      break;
    if (t)
      Pieces.Draw(wxRect(l, 0, w, t), x, Y);
    if (b)
      Pieces.Draw(wxRect(l, SH - b, w, b), x, Y + H - b);
    x += w;
  }

  // Left and right edges, tiled top to bottom.
  for (int y = Y + t; y < YB;) {
    const int h = std::min(YB - y, MH);
    if (h == 0)
      break;
    if (l)
      Pieces.Draw(wxRect(0, t, l, h), X, y);
    if (r)
      Pieces.Draw(wxRect(SW - r, t, r, h), X + W - r, y);
    y += h;
  }

  // Centre, column by column.
  for (int x = X + l; x < XR;) {
    const int w = std::min(XR - x, MW);
    if (w == 0)
      break;
    for (int y = Y + t; y < YB;) {
      const int h = std::min(YB - y, MH);
      if (h == 0)
        break;
      Pieces.Draw(wxRect(l, t, w, h), x, y);
      y += h;
    }
    x += w;
  }
}

void NineSlicePainter(wxDC& Dc, const wxRect& Destination, const wxBitmap& Source,
                      const SkinBorder& Border) {
  const auto Width = [](int n) { return n > 0 ? static_cast<unsigned>(n) : 0u; };
  NineSlicePainter(Dc, Destination, Source, Width(Border.nLeft), Width(Border.nTop),
                   Width(Border.nRight), Width(Border.nBottom));
}
