#include "app/DrawingInstance.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/UnitPainters.h"
#include "app/WirelessUnit.h"
#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "lib/misc.h"
#include "toolkit/DeviceOverlays.h"
#include "toolkit/ImageStore.h"
#include "toolkit/NineSlicePainter.h"
#include "toolkit/Skin.h"

namespace {

constexpr double Tolerance = 1e-7;
// The hover box opens once the pointer has rested this long.
constexpr uint32_t HoverDelayMs = 500;
// A unit's visible change blinks for this long, at this half period.
constexpr uint32_t ChangeBlinkMs = 2000;
constexpr uint32_t ChangeBlinkHalfPeriodMs = 200;
constexpr uint32_t AlarmBlinkHalfPeriodMs = 400;
// Within this distance of its matrix slot an instance counts as arrived in the matrix view.
constexpr double MatrixArrivalDistance = 1.5;
// Dragging follows the pointer at this fixed rate, whatever the animation factor.
constexpr double DragFollowRate = 0.5;
// The device panel grows by one row for each type line past this many.
constexpr int PanelBaseLines = 8;
// Device payload byte 6 bit 7: a mode change still waits at the device.
constexpr uint8_t ModePendingBit = 0x80;

// A double to an int cut toward zero, held to the int range (NaN gives 0) so that a
// position far off screen cannot make the conversion undefined.
int CutToInt(double d) {
  if (!(d == d))
    return 0;
  if (d >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if (d <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(d);
}

// The user-interface image of a name, or the shared empty bitmap.
const wxBitmap& NamedImage(const char* pszName) {
  const int nIndex = FindImageIndex(pszName);
  return GetImage(nIndex >= 0 ? static_cast<uint32_t>(nIndex) : HiddenImage);
}

// A bitmap's size in window units: a bitmap made for a scaled screen holds more pixels.
wxSize LogicalSize(const wxBitmap& Bitmap) {
  return Bitmap.IsOk() ? Bitmap.GetLogicalSize() : wxSize(0, 0);
}

// What imageSize keeps of an image: its size, or a size no instance has for none.
wxSize KeptSize(const wxBitmap& Image) {
  return Image.IsOk() ? Image.GetLogicalSize() : wxSize(-1, -1);
}

// A new image of nWidth x nHeight window units at Scale; none for an empty size.
wxBitmap NewImage(int nWidth, int nHeight, double Scale) {
  wxBitmap Image;
  if (nWidth > 0 && nHeight > 0)
    Image.CreateWithDIPSize(wxSize(nWidth, nHeight), Scale);
  return Image;
}

// Whether two images of one size show the same: the same colours, transparency and mask.
bool SamePixels(const wxBitmap& a, const wxBitmap& b) {
  if (a.GetSize() != b.GetSize() || a.GetScaleFactor() != b.GetScaleFactor() ||
      (a.GetMask() == nullptr) != (b.GetMask() == nullptr))
    return false;
  const wxImage A = a.ConvertToImage(), B = b.ConvertToImage();
  if (!A.IsOk() || !B.IsOk() || A.GetSize() != B.GetSize() || A.HasAlpha() != B.HasAlpha() ||
      A.HasMask() != B.HasMask())
    return false;
  if (A.HasMask() && (A.GetMaskRed() != B.GetMaskRed() || A.GetMaskGreen() != B.GetMaskGreen() ||
                      A.GetMaskBlue() != B.GetMaskBlue()))
    return false;
  const size_t nPixels = static_cast<size_t>(A.GetWidth()) * static_cast<size_t>(A.GetHeight());
  if (std::memcmp(A.GetData(), B.GetData(), nPixels * 3) != 0)
    return false;
  return !A.HasAlpha() || std::memcmp(A.GetAlpha(), B.GetAlpha(), nPixels) == 0;
}

bool IsDeviceOrKeyfob(const UnitStatus& Status) {
  return Status.IsDevice() || Status.IsKeyfob();
}

// The width a learnt unit of an extended panel gives up: there is no image column.
int ImageColumnWidth() {
  return GetUnitDrawingStyle().defaultDeviceImageSize.GetWidth() + 6;
}

// The device's poll is overdue: the poll timer has run out or the type's poll time passed.
bool IsPollOverdue(const UnitStatus& Status) {
  const uint8_t p = Status.payload[DevicePollTimerByte];
  const uint32_t nElapsed = p <= UnitStatus::FullPollTimer ? UnitStatus::FullPollTimer - p : 0;
  return p == 0 || nElapsed >= DeviceTypeTable::Get(Status.GetDeviceType()).nPollTime;
}

} // namespace

WirelessDeviceDrawingInstance::WirelessDeviceDrawingInstance(WirelessUnit* pUnitIn, bool bPrimaryIn)
    : pUnit(pUnitIn), bPrimary(bPrimaryIn) {
  nWidth = g_BoxBorder.nLeft + g_BoxBorder.nRight;
  nHeight = g_BoxBorder.nTop + g_BoxBorder.nBottom;
  curSize = ASize2{static_cast<double>(nWidth), static_cast<double>(nHeight)};
  if (pUnit != nullptr)
    pUnit->AddListener(OnUnitMessage, this);
}

WirelessDeviceDrawingInstance::~WirelessDeviceDrawingInstance() {
  if (pUnit != nullptr)
    pUnit->RemoveListener(OnUnitMessage, this);
}

UnitStatus* WirelessDeviceDrawingInstance::NewestStatusOf(const WirelessUnit* pUnitOf) {
  return pUnitOf != nullptr ? pUnitOf->GetNewest() : nullptr;
}

// ---- messages -----------------------------------------------------------------------------

void WirelessDeviceDrawingInstance::FireToListeners(int nId) {
  if (listeners.Count() == 0)
    return;
  const AMessageType Message(nId);
  listeners.Fire(Message);
}

void WirelessDeviceDrawingInstance::RequestRepaint() {
  bDirty = true;
  FireToListeners(nRepaintMessageId);
}

void WirelessDeviceDrawingInstance::OnUnitMessage(IBaseControl* pOwner, AMessageType const& Message,
                                                  void* pContext) {
  (void)pOwner;
  auto* pThis = static_cast<WirelessDeviceDrawingInstance*>(pContext);
  if (pThis == nullptr || pThis->pUnit == nullptr)
    return;
  if (Message.nId == pThis->pUnit->nClickMessageId &&
      Message.IsType(AWirelessDeviceMessageType::nTypeId) &&
      static_cast<const AWirelessDeviceMessageType&>(Message).nValue ==
          UnitMouseEvent::InstanceValue(pThis))
    pThis->SetOpen(!pThis->bOpen);
  if (pThis->nDisplayKind == ShowPanel)
    pThis->FireToListeners(Message.nId);
}

// ---- sizes --------------------------------------------------------------------------------

ASize2 WirelessDeviceDrawingInstance::PresentationSize(int nKind) const {
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  const wxSize Slot = Style.matrixSlotSize;
  const UnitStatus* pStatus = NewestStatus();
  if (nKind < ShowInfoBox || pStatus == nullptr)
    return ASize2{static_cast<double>(Slot.GetWidth()), static_cast<double>(Slot.GetHeight())};

  const bool bExtended = pStatus->IsOnExtendedPanel();
  const bool bNarrow = bExtended && IsDeviceOrKeyfob(*pStatus) && pStatus->IsLearnt();
  if (nKind == ShowInfoBox) {
    const int w = Style.infoTextLeft - (bNarrow ? ImageColumnWidth() : 0);
    const int h = Slot.GetHeight() + (bExtended ? Style.rowStep : 0);
    return ASize2{static_cast<double>(w), static_cast<double>(h)};
  }

  const DeviceStateMachine* pMachine = pStatus->pStateMachine;
  int w = g_ExpandedDeviceSize.GetWidth() - (bNarrow ? ImageColumnWidth() : 0);
  if (pMachine != nullptr && pMachine->HasDescription())
    w += ImageColumnWidth();
  const int nLines = DeviceTypeTable::Get(pStatus->GetDeviceType()).nLines +
                     (pMachine != nullptr ? pMachine->GetDescriptionLineCount() : 0);
  int h = g_ExpandedDeviceSize.GetHeight();
  if (nLines > PanelBaseLines)
    h += Style.rowStep * (nLines - PanelBaseLines);
  h += bExtended ? Style.rowStep : 2;
  return ASize2{static_cast<double>(w), static_cast<double>(h)};
}

// ---- the tick -----------------------------------------------------------------------------

bool WirelessDeviceDrawingInstance::Project(const ADateTime& Now, const AProjection3D& Camera,
                                            const ViewBlend& Blend, double dRate, unsigned nFrame) {
  now = Now;
  if (StaysAsItIs(Blend, nFrame)) {
    bRecordDirtOnly = false;
    return false;
  }
  bool bMoved = false;
  const AVector3 OldScreen = screenPoint;
  // A settled place seen again in the same frame would be eased, blended and projected to
  // itself; anything that touched it since (a new target, a drag) places it afresh.
  if (nFrame == 0 || nFrame != nSettledFrame || !IsSettledPlacement()) {
    const Placement Before = CurrentPlacement();
    bool bPlaceMoved = false;
    Place(Camera, Blend, dRate, bPlaceMoved);
    settledPlacement = CurrentPlacement();
    nSettledFrame = SameEasing(Before, settledPlacement) ? nFrame : 0;
    // An ease too slow to move its value still says it moves.
    bSettledMoved = bPlaceMoved;
  }
  bMoved |= bSettledMoved;

  FollowSettledView(Blend);

  const UnitStatus* pStatus = NewestStatus();
  pProjectedStatus = pStatus;
  const int nKind = ChoosePresentation(pStatus, dRate, bMoved);
  ShowContentOnceGrown(nKind);
  TakePixelSize();
  MarkStaleContent(pStatus);
  const bool bBlinkEdge = UpdateBlinks(pStatus);

  const bool bShownMove = CutToInt(OldScreen.x) != CutToInt(screenPoint.x) ||
                          CutToInt(OldScreen.y) != CutToInt(screenPoint.y) ||
                          CutToInt(OldScreen.z) != CutToInt(screenPoint.z) || bBlinkEdge;
  if (bShownMove)
    bRecordDirtOnly = false;
  return bShownMove || bDirty;
}

WirelessDeviceDrawingInstance::Placement WirelessDeviceDrawingInstance::CurrentPlacement() const {
  return Placement{matrixPos,  matrixTarget, networkPos, networkTarget, buildingPos, dragPos,
                   dragTarget, blendedPos,   worldPos,   screenPoint,   dragBlend,   bDragged};
}

namespace {

bool SameVector(const AVector3& a, const AVector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

bool WirelessDeviceDrawingInstance::SameEasing(const Placement& a, const Placement& b) {
  return SameVector(a.matrixPos, b.matrixPos) && SameVector(a.matrixTarget, b.matrixTarget) &&
         SameVector(a.networkPos, b.networkPos) && SameVector(a.networkTarget, b.networkTarget) &&
         SameVector(a.buildingPos, b.buildingPos) && SameVector(a.dragPos, b.dragPos) &&
         SameVector(a.dragTarget, b.dragTarget) && a.dragBlend == b.dragBlend &&
         a.bDragged == b.bDragged;
}

bool WirelessDeviceDrawingInstance::StaysAsItIs(const ViewBlend& Blend, unsigned nFrame) const {
  if (nFrame == 0 || nFrame != nSettledFrame || bEasing || NeedsRender() || bChangeBlink ||
      bAlarmBlink || nShownKind != nDisplayKind ||
      nViewState != static_cast<int>(Blend.nSettledView))
    return false;
  const UnitStatus* pStatus = NewestStatus();
  if (pStatus != pProjectedStatus || (pStatus != nullptr && pStatus->pStateMachine != nullptr))
    return false;
  if (imageSize != wxSize(nWidth, nHeight) ||
      (pUnit != nullptr && pUnit->HasStatusSince(lastRender)))
    return false;
  if (ChangeBlinkRuns(pStatus, GetTickCount()) || AlarmBlinkRuns(pStatus))
    return false;
  const int nKind = PresentationKind(pStatus);
  const ASize2 Size = PresentationSize(nKind);
  return nKind == nDisplayKind && Size.width == targetSize.width &&
         Size.height == targetSize.height && IsSettledPlacement();
}

bool WirelessDeviceDrawingInstance::IsSettledPlacement() const {
  const Placement& s = settledPlacement;
  return SameEasing(CurrentPlacement(), s) && SameVector(blendedPos, s.blendedPos) &&
         SameVector(worldPos, s.worldPos) && SameVector(screenPoint, s.screenPoint);
}

void WirelessDeviceDrawingInstance::Place(const AProjection3D& Camera, const ViewBlend& Blend,
                                          double dRate, bool& bMoved) {
  EaseViewPositions(dRate, bMoved);
  BlendViewPositions(Blend);
  EaseDrag(dRate, bMoved);
  screenPoint = Camera.Project(worldPos);
}

void WirelessDeviceDrawingInstance::EaseViewPositions(double dRate, bool& bMoved) {
  // Each easing step answers whether it moved; none moving means every eased value sits on
  // its target and stays there until a target changes.
  bMoved |= ApproachVector3(matrixPos, matrixTarget, dRate);
  bMoved |= ApproachSpherical(networkPos, networkTarget, dRate, true);
  // No unit has a building position of its own: in the building view every instance
  // heads for the origin unless it is dragged.
  bMoved |= ApproachVector3(buildingPos, AVector3{}, dRate);
}

void WirelessDeviceDrawingInstance::BlendViewPositions(const ViewBlend& Blend) {
  const double w0 = Blend.blend[0], w1 = Blend.blend[1], w2 = Blend.blend[2];
  const AVector3 Network = SphericalToCartesian(networkPos);
  blendedPos = AVector3{w0 * matrixPos.x + w1 * Network.x + w2 * buildingPos.x,
                        w0 * matrixPos.y + w1 * Network.y + w2 * buildingPos.y,
                        w0 * matrixPos.z + w1 * Network.z + w2 * buildingPos.z};
  const double dSum = w0 + w1 + w2;
  if (dSum > 0.0) {
    blendedPos.x /= dSum;
    blendedPos.y /= dSum;
    blendedPos.z /= dSum;
  }
}

void WirelessDeviceDrawingInstance::EaseDrag(double dRate, bool& bMoved) {
  // Picked up faster than put back.
  const double dDragTarget = bDragged ? 1.0 : 0.0;
  bMoved |= ApproachValue(dragBlend, dDragTarget,
                          dDragTarget >= dragBlend ? std::sqrt(dRate) : dRate, Tolerance);
  bMoved |= ApproachVector3(dragPos, dragTarget, DragFollowRate);
  if (dragBlend == 0.0)
    worldPos = blendedPos;
  else
    worldPos = AVector3{(1.0 - dragBlend) * blendedPos.x + dragBlend * dragPos.x,
                        (1.0 - dragBlend) * blendedPos.y + dragBlend * dragPos.y,
                        (1.0 - dragBlend) * blendedPos.z + dragBlend * dragPos.z};
}

void WirelessDeviceDrawingInstance::FollowSettledView(const ViewBlend& Blend) {
  const int nOldViewState = nViewState;
  const int v = static_cast<int>(Blend.nSettledView);
  if (nViewState != ViewMoving || v != 0) {
    nViewState = v;
  } else {
    const double dx = matrixTarget.x - worldPos.x, dy = matrixTarget.y - worldPos.y,
                 dz = matrixTarget.z - worldPos.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= MatrixArrivalDistance)
      nViewState = 0;
  }
  if (nViewState != nOldViewState)
    bDirty = true;
}

int WirelessDeviceDrawingInstance::PresentationKind(const UnitStatus* pStatus) const {
  const bool bLearnt = pStatus != nullptr && pStatus->IsLearnt();
  const bool bSystem = pStatus != nullptr && pStatus->IsSystem();
  if (!bLearnt && !bSystem)
    return ShowBox;
  if (bOpen)
    return ShowPanel;
  if (bHighlighted)
    return GetTickCount() - nHoverStartTick > HoverDelayMs - 1 ? ShowInfoBox : ShowBox;
  return nViewState == 0 && bLearnt ? ShowBox : ShowIcon;
}

int WirelessDeviceDrawingInstance::ChoosePresentation(const UnitStatus* pStatus, double dRate,
                                                      bool& bMoved) {
  const int nKind = PresentationKind(pStatus);
  targetSize = PresentationSize(nKind);
  const double dSizeRate = std::sqrt(dRate);
  bMoved |= ApproachValue(curSize.width, targetSize.width, dSizeRate, Tolerance);
  bMoved |= ApproachValue(curSize.height, targetSize.height, dSizeRate, Tolerance);
  bEasing = bMoved;
  if (nKind != nDisplayKind)
    bDirty = true;
  nDisplayKind = nKind;
  return nKind;
}

void WirelessDeviceDrawingInstance::ShowContentOnceGrown(int nKind) {
  // A larger content shows only once the box has grown to within 2 pixels of its size;
  // shrinking shows the smaller content at once.
  const bool bClose = std::fabs(targetSize.width - curSize.width) < 2.0 &&
                      std::fabs(targetSize.height - curSize.height) < 2.0;
  int nShown = nKind;
  if (nKind == ShowInfoBox)
    nShown = bClose || nShownKind > ShowInfoBox ? ShowInfoBox : nShownKind;
  else if (nKind == ShowPanel)
    nShown = bClose || nShownKind > ShowPanel ? ShowPanel : nShownKind;
  if (nShown != nShownKind)
    bDirty = true;
  nShownKind = nShown;
}

void WirelessDeviceDrawingInstance::TakePixelSize() {
  const int nNewHeight =
      std::max({CutToInt(std::ceil(curSize.height)), g_BoxBorder.nTop + g_BoxBorder.nBottom,
                g_BoxIconOffset.y + g_BoxBorder.nBottom});
  const int nNewWidth = std::max({CutToInt(std::ceil(curSize.width)),
                                  g_BoxBorder.nLeft + g_BoxBorder.nRight, g_BoxIconOffset.x});
  if (nNewWidth != nWidth || nNewHeight != nHeight)
    bDirty = true;
  nWidth = nNewWidth;
  nHeight = nNewHeight;
}

void WirelessDeviceDrawingInstance::MarkStaleContent(const UnitStatus* pStatus) {
  // The image is only ever given a new bitmap by Render and TakeNewRecord, which keep its size.
  bImageStale = imageSize != wxSize(nWidth, nHeight);

  const bool bDirtyBefore = bDirty;
  const bool bNewRecord = pUnit != nullptr && pUnit->HasStatusSince(lastRender);
  bool bOtherNews = bImageStale;
  if (pStatus != nullptr && pStatus->pStateMachine != nullptr) {
    pStatus->pStateMachine->Update(now.GetTotalMilliseconds());
    if (nShownKind == ShowPanel &&
        pStatus->pStateMachine->HasChangedSince(lastRender.GetTotalMilliseconds()))
      bOtherNews = true;
  }
  bRecordDirtOnly = bNewRecord && !bDirtyBefore && !bOtherNews;
  if (bNewRecord || bOtherNews)
    bDirty = true;
}

bool WirelessDeviceDrawingInstance::UpdateBlinks(const UnitStatus* pStatus) {
  const bool bOldChange = bChangeBlink, bOldAlarm = bAlarmBlink;
  const uint32_t t = GetTickCount();
  bChangeBlink = ChangeBlinkRuns(pStatus, t) && (t / ChangeBlinkHalfPeriodMs) % 2 == 1;
  bAlarmBlink = AlarmBlinkRuns(pStatus) && (t / AlarmBlinkHalfPeriodMs) % 2 == 1;
  return bChangeBlink != bOldChange || bAlarmBlink != bOldAlarm;
}

bool WirelessDeviceDrawingInstance::IsAtRest(uint32_t nNow) const {
  if (bEasing || NeedsRender() || bDragged || nViewState == ViewMoving ||
      nShownKind != nDisplayKind)
    return false;
  // Flashing, and the way back to phase off, need the flash timer.
  if (bFlashPhase || bForcedFlashing || (pUnit != nullptr && pUnit->HasAlarmFlags()))
    return false;
  const UnitStatus* pStatus = NewestStatus();
  // A unit's state machine moves on with the clock, and its panel shows where it stands.
  if (pStatus != nullptr && pStatus->pStateMachine != nullptr && nShownKind == ShowPanel)
    return false;
  // The hover box of a learnt or system unit opens after a delay.
  if (pStatus != nullptr && bHighlighted && !bOpen && nDisplayKind != ShowInfoBox &&
      (pStatus->IsLearnt() || pStatus->IsSystem()))
    return false;
  return !ChangeBlinkRuns(pStatus, nNow) && !AlarmBlinkRuns(pStatus);
}

bool WirelessDeviceDrawingInstance::ChangeBlinkRuns(const UnitStatus* pStatus, uint32_t t) const {
  return pStatus != nullptr && pStatus->IsLearnt() && pUnit != nullptr &&
         t - pUnit->nLastChangeTick < ChangeBlinkMs;
}

bool WirelessDeviceDrawingInstance::AlarmBlinkRuns(const UnitStatus* pStatus) {
  return pStatus != nullptr && pStatus->IsLearnt() && pStatus->HasAlarmData();
}

// ---- painting -----------------------------------------------------------------------------

const wxBitmap& WirelessDeviceDrawingInstance::ChooseFrame(const UnitStatus& Status,
                                                           wxColour& TextColour) const {
  const bool bLit = bForcedFlashing ? bFlashPhase : (bSelected || bHighlighted);
  if (Status.GetCondition() == UnitStatus::ConditionNone)
    return NamedImage(bLit ? "Grey Box With Learn Arrow White Edge" : "Grey Box With Learn Arrow");
  if (Status.IsDevice() && IsPollOverdue(Status))
    return NamedImage(bLit ? "Blue Device Box (With Icon) White Edge"
                           : "Blue Device Box (With Icon)");
  if ((Status.IsDevice() && Status.HasStatusCode(0)) ||
      (Status.IsSystem() && (Status.payload[SystemFlagsByte] & 0x80) != 0))
    return NamedImage(bLit ? "Amber Device Box (With Icon) White Edge"
                           : "Amber Device Box (With Icon)");
  if (Status.HasStatusCode(1) || Status.HasStatusCode(2))
    return NamedImage(bLit ? "Yellow Device Box (With Icon) White Edge"
                           : "Yellow Device Box (With Icon)");
  const ColourOverlaySet* pSet =
      FindColourOverlay(Status.GetDeviceType(), Status.GetDataBits(), Status.GetStatusBits());
  if (pSet != nullptr) {
    // Text of a brightness close to the box's is turned to its complement to stay readable.
    const int nDifference = (TextColour.Red() + TextColour.Green() + TextColour.Blue()) -
                            (pSet->colour.Red() + pSet->colour.Green() + pSet->colour.Blue());
    if (nDifference > -192 && nDifference < 192)
      TextColour =
          wxColour(255 - TextColour.Red(), 255 - TextColour.Green(), 255 - TextColour.Blue(), 255);
    return bLit ? pSet->boxWithEdge : pSet->box;
  }
  return NamedImage(bLit ? "Green Device Box (With Icon) White Edge"
                         : "Green Device Box (With Icon)");
}

void WirelessDeviceDrawingInstance::Render(CommsReceiver* pOwner, wxDC& Dc, const wxRect& Area,
                                           bool bShowRssi) {
  Render(pOwner, Dc.GetFont(), Dc.GetContentScaleFactor(), Area, bShowRssi);
}

void WirelessDeviceDrawingInstance::Render(CommsReceiver* pOwner, const wxFont& Font, double Scale,
                                           const wxRect& Area, bool bShowRssi) {
  const UnitStatus* pStatus = NewestStatus();
  // The image is made at the screen's pixel density, so that its text and frame stay sharp on
  // a scaled desktop; one made for another density (the window moved) is made again.
  if (image.IsOk() && image.GetScaleFactor() != Scale)
    bImageStale = true;
  if (NeedsRender()) {
    if (bImageStale) {
      image = NewImage(nWidth, nHeight, Scale);
      imageSize = KeptSize(image);
    }
    if (image.IsOk())
      PaintImage(pOwner, Font, image, pStatus, bShowRssi);
    paintedFacts = FactsOf(pStatus);
    paintedInputs = image.IsOk() ? InputsOf(pStatus, Font, Scale, bShowRssi) : PaintInputs{};
    lastRender = now;
    bImageStale = false;
    bDirty = false;
  }
  bRecordDirtOnly = false;

  PlaceInside(Area);
}

WirelessDeviceDrawingInstance::RecordEffect
WirelessDeviceDrawingInstance::TakeNewRecord(CommsReceiver* pOwner, const wxFont& Font,
                                             double Scale, bool bShowRssi, const wxRect& Area) {
  const UnitStatus* pStatus = NewestStatus();
  if (!bRecordDirtOnly || bImageStale || !image.IsOk() || image.GetScaleFactor() != Scale ||
      !(FactsOf(pStatus) == paintedFacts))
    return RecordEffect::NotChecked;
  // A record may change the icon that an unframed unit is placed by.
  const wxRect OldHit = hitRect;
  const wxPoint OldDraw = drawPos;
  PlaceInside(Area);
  if (hitRect != OldHit || drawPos != OldDraw) {
    hitRect = OldHit;
    drawPos = OldDraw;
    return RecordEffect::NotChecked;
  }
  PaintInputs Inputs = InputsOf(pStatus, Font, Scale, bShowRssi);
  bool bSame = Inputs.bKnown && Inputs == paintedInputs;
  if (!bSame) {
    wxBitmap Fresh = NewImage(nWidth, nHeight, Scale);
    if (KeptSize(Fresh) != imageSize)
      return RecordEffect::NotChecked;
    PaintImage(pOwner, Font, Fresh, pStatus, bShowRssi);
    bSame = SamePixels(Fresh, image);
    image = Fresh;
    paintedInputs = std::move(Inputs);
  }
  lastRender = now;
  bDirty = false;
  bRecordDirtOnly = false;
  return bSame ? RecordEffect::Unchanged : RecordEffect::ChangedInPlace;
}

WirelessDeviceDrawingInstance::PaintInputs
WirelessDeviceDrawingInstance::InputsOf(const UnitStatus* pStatus, const wxFont& Font, double Scale,
                                        bool bShowRssi) const {
  PaintInputs Inputs;
  if (pStatus == nullptr || pUnit == nullptr || !pUnit->PaintReadsOnlyTheRecord())
    return Inputs;
  Inputs.bKnown = true;
  Inputs.nKind = pStatus->kind;
  std::copy(pStatus->payload, pStatus->payload + UnitStatus::PayloadSize, Inputs.payload.begin());
  // A quiet panel's system records take the nodes' neighbour reports in turn.  They feed the
  // link matrix, whose changes repaint what shows them; the unit's own picture shows none, so
  // a record that brings only the next report is not painted again.
  if (NetworkInfoPresent(pStatus))
    std::fill_n(Inputs.payload.begin() + SystemNeighbourReportByte, SystemNeighbourReportLength, 0);
  if (pStatus->pPanelInfo != nullptr)
    Inputs.panel.Copy(*pStatus->pPanelInfo);
  Inputs.font = Font;
  Inputs.dScale = Scale;
  Inputs.bShowRssi = bShowRssi;
  // What the frame is chosen by besides the record (ChooseFrame).
  Inputs.bLit = bForcedFlashing ? bFlashPhase : (bSelected || bHighlighted);
  Inputs.bFlashPhase = bFlashPhase;
  Inputs.nShownKind = nShownKind;
  Inputs.nDisplayKind = nDisplayKind;
  Inputs.nWidth = nWidth;
  Inputs.nHeight = nHeight;
  return Inputs;
}

bool WirelessDeviceDrawingInstance::PaintInputs::operator==(const PaintInputs& o) const {
  return bKnown == o.bKnown && nKind == o.nKind && payload == o.payload && panel.SameAs(o.panel) &&
         font == o.font && dScale == o.dScale && bShowRssi == o.bShowRssi && bLit == o.bLit &&
         bFlashPhase == o.bFlashPhase && nShownKind == o.nShownKind &&
         nDisplayKind == o.nDisplayKind && nWidth == o.nWidth && nHeight == o.nHeight;
}

WirelessDeviceDrawingInstance::RecordFacts
WirelessDeviceDrawingInstance::FactsOf(const UnitStatus* pStatus) {
  RecordFacts Facts;
  if (pStatus != nullptr)
    Facts = RecordFacts{static_cast<int>(pStatus->kind), pStatus->GetIndex(), pStatus->IsLearnt(),
                        pStatus->IsActive()};
  return Facts;
}

wxRect WirelessDeviceDrawingInstance::ShownRect() const {
  return wxRect(drawPos, imageSize).Union(hitRect);
}

void WirelessDeviceDrawingInstance::PaintImage(CommsReceiver* pOwner, const wxFont& Font,
                                               wxBitmap& Target, const UnitStatus* pStatus,
                                               bool bShowRssi) {
  wxColour TextColour = g_InfoTextColour;
  // The old mask would hide what is drawn now; a new one is made from the new content.
  Target.SetMask(nullptr);
  wxMemoryDC Memory;
  Memory.SelectObject(Target);
  Memory.SetPen(*wxTRANSPARENT_PEN);
  Memory.SetBrush(wxBrush(g_BackgroundColour));
  Memory.DrawRectangle(0, 0, nWidth, nHeight);
  Memory.SetFont(Font);
  if (nDisplayKind != ShowIcon && pStatus != nullptr)
    NineSlicePainter(Memory, wxRect(0, 0, nWidth, nHeight), ChooseFrame(*pStatus, TextColour),
                     g_BoxBorder);
  const wxRect Content(g_BoxIconOffset.x, g_BoxIconOffset.y,
                       nWidth - g_BoxIconOffset.x - g_BoxBorder.nRight,
                       nHeight - g_BoxIconOffset.y - g_BoxBorder.nBottom);
  if (pUnit != nullptr)
    pUnit->Paint(pOwner, Memory, Content, TextColour, nShownKind, bShowRssi, bFlashPhase);
  Memory.SetFont(wxNullFont);
  Memory.SetBrush(wxNullBrush);
  Memory.SetPen(wxNullPen);
  Memory.SetBackground(wxNullBrush);
  Memory.SelectObject(wxNullBitmap);
  if (g_BackgroundColour.IsOk())
    Target.SetMask(new wxMask(Target, g_BackgroundColour));
}

void WirelessDeviceDrawingInstance::PlaceInside(const wxRect& Area) {
  const wxBitmap Placed =
      nDisplayKind != ShowIcon || pUnit == nullptr ? image : pUnit->GetIconBitmap(DeviceImagePlain);
  const wxSize PlacedSize = LogicalSize(Placed);
  const int bw = PlacedSize.GetWidth();
  const int bh = PlacedSize.GetHeight();
  const UnitDrawingStyle& Style = GetUnitDrawingStyle();
  const wxPoint Offset = g_BoxIconOffset;
  int x = CutToInt(screenPoint.x) - Offset.x - Style.deviceCentre.x;
  int y = CutToInt(screenPoint.y) - Offset.y - Style.deviceCentre.y;
  if (nViewState == 0) {
    // A bitmap larger than the matrix slot stays centred on it.
    x -= (bw - Style.matrixSlotSize.GetWidth()) / 2;
    y -= (bh - Style.matrixSlotSize.GetHeight()) / 2;
  }
  const int nRight = Area.x + Area.width, nBottom = Area.y + Area.height;
  if (nDisplayKind != ShowIcon) {
    // The right and bottom edges win over the left and top.
    x = std::max(x, Area.x);
    y = std::max(y, Area.y);
    if (x >= nRight - bw)
      x = nRight - bw;
    if (y >= nBottom - bh)
      y = nBottom - bh;
    hitRect = wxRect(x, y, bw, bh);
  } else {
    // Only the icon is kept inside the area and only the icon is hit.
    x = std::max(x, Area.x - Offset.x);
    y = std::max(y, Area.y - Offset.y);
    if (x >= nRight - bw - Offset.x)
      x = nRight - bw - Offset.x;
    if (y >= nBottom - bh - Offset.y)
      y = nBottom - bh - Offset.y;
    hitRect = wxRect(x + Offset.x, y + Offset.y, bw, bh);
  }
  drawPos = wxPoint(x, y);
}

void WirelessDeviceDrawingInstance::Draw(wxDC& Dc) {
  if (image.IsOk())
    Dc.DrawBitmap(image, drawPos.x, drawPos.y, true);
  if (pUnit == nullptr)
    return;
  wxPoint IconPoint = hitRect.GetTopLeft();
  if (nDisplayKind != ShowIcon)
    IconPoint += g_BoxIconOffset;
  if (bChangeBlink)
    pUnit->DrawIconAndNumber(Dc, IconPoint, DeviceImageUpdating);
  if (bAlarmBlink) {
    const UnitStatus* pStatus = NewestStatus();
    if (pStatus != nullptr && HasActiveImage(pStatus->GetDeviceType()))
      pUnit->DrawIconCentred(Dc, IconPoint, DeviceImageActivePicture);
    else
      pUnit->DrawIconAndNumber(Dc, IconPoint, DeviceImageActive);
  }
}

bool WirelessDeviceDrawingInstance::DrawsInto(const wxRect& Box) const {
  // A blink is drawn by the icon's own size and place, which the image need not hold.
  if (bChangeBlink || bAlarmBlink)
    return true;
  return image.IsOk() && Box.Intersects(wxRect(drawPos, LogicalSize(image)).Inflate(1));
}

// ---- flags --------------------------------------------------------------------------------

void WirelessDeviceDrawingInstance::SetHighlighted(bool bOn) {
  if (bOn != bHighlighted)
    bDirty = true;
  if (bOn)
    nHoverStartTick = GetTickCount();
  bHighlighted = bOn;
}

void WirelessDeviceDrawingInstance::SetSelected(bool bOn) {
  if (bOn == bSelected)
    return;
  bSelected = bOn;
  bDirty = true;
}

void WirelessDeviceDrawingInstance::SetOpen(bool bOn) {
  const UnitStatus* pStatus = NewestStatus();
  bOpen = bOn && pStatus != nullptr && pStatus->IsActive();
}

void WirelessDeviceDrawingInstance::SetFlashPhase(bool bPhase) {
  if (bForcedFlashing || (pUnit != nullptr && pUnit->HasAlarmFlags())) {
    if (bPhase != bFlashPhase)
      bDirty = true;
    bFlashPhase = bPhase;
    return;
  }
  if (!bPhase && bFlashPhase) {
    bFlashPhase = false;
    bDirty = true;
  }
}

bool WirelessDeviceDrawingInstance::ClearReplyPending() {
  const UnitStatus* pStatus = NewestStatus();
  if (!bReplyPending || (pStatus != nullptr && pStatus->IsDevice() &&
                         (pStatus->payload[DeviceModeByte] & ModePendingBit) != 0))
    return false;
  bReplyPending = false;
  bForcedFlashing = false;
  bFlashPhase = false;
  bSelected = false;
  return true;
}

void WirelessDeviceDrawingInstance::StartDrag(const AVector3& Point) {
  bDragged = true;
  if (pUnit != nullptr)
    pUnit->bPressed = 0;
  dragPos = Point;
  dragTarget = Point;
}

void WirelessDeviceDrawingInstance::SetUnitAttributesSetMessageId(int nId) {
  const UnitStatus* pStatus = NewestStatus();
  if (pStatus == nullptr || !IsDeviceOrKeyfob(*pStatus) || pStatus->IsOnExtendedPanel())
    return;
  // Device and keyfob records belong to WirelessDevice units only.
  static_cast<WirelessDevice*>(pUnit)->nAttributesSetMessageId = nId;
}

void WirelessDeviceDrawingInstance::SetUnitClickMessageId(int nId) {
  const UnitStatus* pStatus = NewestStatus();
  if (pStatus == nullptr || !IsDeviceOrKeyfob(*pStatus) || pStatus->IsOnExtendedPanel())
    return;
  pUnit->nClickMessageId = nId;
}

bool WirelessDeviceDrawingInstance::IsSelectable(WindowView View) const {
  if (View == WindowView::Matrix)
    return bPrimary;
  return pUnit != nullptr && pUnit->IsActive();
}

// ---- mouse --------------------------------------------------------------------------------

void WirelessDeviceDrawingInstance::OnLeftDown(const wxPoint& Point) {
  if (pUnit == nullptr || !(bHighlighted || pUnit->bForwardDown))
    return;
  UnitMouseEvent Event;
  Event.nDisplayKind = nDisplayKind;
  Event.rect = wxRect(drawPos.x, drawPos.y, CutToInt(curSize.width), CutToInt(curSize.height));
  Event.point = Point;
  Event.pInstance = this;
  pUnit->OnLeftDown(this, Event);
}

void WirelessDeviceDrawingInstance::OnLeftUp(const wxPoint& Point) {
  if (pUnit == nullptr || !(bHighlighted || pUnit->bButtonDown))
    return;
  UnitMouseEvent Event;
  Event.nDisplayKind = nDisplayKind;
  Event.rect = wxRect(drawPos.x, drawPos.y, CutToInt(curSize.width), CutToInt(curSize.height));
  Event.point = Point;
  Event.pInstance = this;
  pUnit->OnLeftUp(this, Event);
}

void WirelessDeviceDrawingInstance::OnMotion(const wxPoint& Point) {
  if (pUnit == nullptr || !bHighlighted || nDisplayKind != ShowPanel)
    return;
  pUnit->OnMotion(this, Point - hitRect.GetTopLeft());
}

void WirelessDeviceDrawingInstance::MotionForwarder(IBaseControl* pOwner, wxPoint const& Point,
                                                    void* pContext) {
  (void)pOwner;
  static_cast<WirelessDeviceDrawingInstance*>(pContext)->OnMotion(Point);
}

void WirelessDeviceDrawingInstance::LeftUpForwarder(IBaseControl* pOwner, wxPoint const& Point,
                                                    void* pContext) {
  (void)pOwner;
  static_cast<WirelessDeviceDrawingInstance*>(pContext)->OnLeftUp(Point);
}

void WirelessDeviceDrawingInstance::LeftDownForwarder(IBaseControl* pOwner, wxPoint const& Point,
                                                      void* pContext) {
  (void)pOwner;
  static_cast<WirelessDeviceDrawingInstance*>(pContext)->OnLeftDown(Point);
}
