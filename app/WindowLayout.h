#pragma once
// WindowLayout: every rectangle the main window places, as one pure step.
//
// LayOutWindow takes the client size, the skin's numbers, the sizes of the pictures and texts
// that take room (the side bar, the customer logo, the toolbar buttons, the devices box's
// captions, the signal security strip) and the state that moves things (the side bar's scroll
// and overflow, the matrix scale and box splits as they stand, the panel mask, the matrix
// rows) and answers where the side bar, its band, the information line, the activity meters,
// the full-screen strip, the toolbar buttons, the panels' shared place, the logo, the four
// matrix boxes, the recording caption, the signal security strip, the matrix view's cells and
// the drawing area go, with the targets the side bar's overflow and the box splits ease
// toward.  It reads no global, draws nothing and needs no window, so the layout is tested as a
// table and the scripts that click on the window can ask for it (app/tool/LayoutReport.cpp).
//
// The window (WirelessMonitorLayout.cpp) holds the input and the answer, runs the step again
// when something in the input changes, and paints and hit-tests from the answer it holds.

#include <wx/gdicmn.h>
#include <wx/geometry.h>

#include "app/WindowView.h"
#include "toolkit/Skin.h"

// The skin's numbers the layout uses.
struct WindowSkin {
  int nScreenBorder{0};
  SkinBorder panelBorder;
  wxRect panelInfo{0, 0, 0, 0};
  wxRect expanderInfo{0, 0, 0, 0};
  wxRect buttonArea{0, 0, 0, 0};
  wxSize buttonSize{0, 0};
  wxPoint helpButton{0, 0};
  wxRect loggingTrigger{0, 0, 0, 0};
  // The height of a matrix box's bottom gutter, which holds its captions.
  int nPanelGutter{0};
  // The information line, and the top-left of the activity meters' picture, on the bar's
  // picture.
  wxRect textInfo{0, 0, 0, 0};
  wxPoint meters{0, 0};

  // The skin in force (as SkinSettings read it).
  static WindowSkin Current();
};

// What the layout depends on.  A picture that is not loaded counts as 0 x 0.
struct WindowLayoutInput {
  wxSize client{0, 0};
  WindowSkin skin;
  wxSize sideBarImage{0, 0};
  wxSize logo{0, 0};
  // The picture toolbar button 1 shows (every button but help takes its size) and the help
  // button's own.
  wxSize toolbarButton{0, 0};
  wxSize helpButton{0, 0};
  // The eased values as they stand now (their current values, not their targets).
  double sideBarScroll{0.0};
  double sideBarOverflow{0.0};
  double matrixScale{1.0};
  double devicesSplit{0.0};
  double keyfobSplit{0.0};
  // Which information panels occupy the side bar (0: none); and whether the expander selector,
  // with its title line above the shared place, takes that place.
  int nPanelMask{0};
  bool bSelectorInPlace{false};
  int nSelectorLineHeight{0};
  // The matrix view's rows: learnt and all, of the devices and of the keyfobs.
  int nLearntDeviceRows{0};
  int nDeviceRows{0};
  int nLearntKeyfobRows{0};
  int nKeyfobRows{0};
  // Units are shown: a connection or playback runs, or a playback's last picture stays (else
  // the boxes' splits rest at the top).
  bool bLive{false};
  WindowView nView{WindowView::Matrix};
  // The devices box's title and count as the background draws them, and one blank, in
  // pixels: the recording caption goes between the two (0 while not measured: no caption).
  int nDevicesTitleWidth{0};
  int nDevicesCountWidth{0};
  int nCaptionSpaceWidth{0};
  // The signal security strip along the bottom of the devices box, and its height.
  bool bSignalSecurityShown{false};
  int nSignalSecurityHeight{0};
  // The size of a matrix cell's picture, and how far every matrix place is moved: the window
  // places its units at the device picture's centre, relative to its working camera's centre.
  wxSize matrixSlot{0, 0};
  wxPoint2DDouble matrixOffset{0.0, 0.0};
};

struct WindowLayout {
  // The toolbar buttons, in the window's ToolbarButton order.
  static constexpr int ToolbarButtons = 11;
  static constexpr int HelpButton = 8;
  static constexpr int ConfirmButton = 9;
  static constexpr int CancelButton = 10;
  // The matrix view's grid: four device columns, then two keyfob columns.
  static constexpr int MatrixRows = 9;
  static constexpr int MatrixColumns = 6;
  static constexpr int DeviceColumns = 4;

  // How far the side bar's content exceeds the window, in pixels (0 when it fits).
  double sideBarOverflowTarget{0.0};
  // At the right edge, slid up by the scroll and grown by the overflow; nStretch is how much
  // taller than its picture it is drawn.
  wxRect sideBar{0, 0, 0, 0};
  int nStretch{0};
  wxRect loggingTrigger{0, 0, 0, 0};
  wxRect buttonArea{0, 0, 0, 0};
  // The information line and the activity meters' picture, below the band that stretches;
  // and the strip at the top of the bar where a double click toggles full screen.
  wxRect informationLine{0, 0, 0, 0};
  wxPoint meters{0, 0};
  wxRect fullScreenStrip{0, 0, 0, 0};
  // The two halves of the room left of the side bar; the right one is 0 wide unless the matrix
  // scale is below 1 (the matrix view of an extended panel).
  wxRect leftArea{0, 0, 0, 0};
  wxRect rightArea{0, 0, 0, 0};
  // The information panels' shared place on the bar, and the expander selector's, whose title
  // line stands above it.
  wxRect panelPlace{0, 0, 0, 0};
  wxRect selectorPlace{0, 0, 0, 0};
  // The customer logo's top-left; bLogoShown while a logo is loaded and the bar is not
  // sliding (within 5 pixels of its overflow target).
  wxPoint logo{0, 0};
  bool bLogoShown{false};
  wxRect toolbar[ToolbarButtons];
  // The matrix view's boxes, split at the splits' current values; a box without room for its
  // border is empty (a free box then has zero height under its system box).
  wxRect devicesBox{0, 0, 0, 0};
  wxRect freeDevicesBox{0, 0, 0, 0};
  wxRect keyfobsBox{0, 0, 0, 0};
  wxRect freeKeyfobsBox{0, 0, 0, 0};
  // Where the splits ease to: the share of the learnt rows in the matrix view, the bottom of
  // the area in the other views, 0 while nothing runs.
  double devicesSplitTarget{0.0};
  double keyfobSplitTarget{0.0};
  // The recording caption's place: the devices box's gutter between its title and its count;
  // empty while the box or the gutter has no room for it.
  wxRect recordingCaption{0, 0, 0, 0};
  // The signal security strip, at the bottom of the devices box while it is shown; else empty.
  wxRect signalSecurity{0, 0, 0, 0};
  // Where the units are drawn: above the signal security strip while it is shown.
  wxRect drawingArea{0, 0, 0, 0};
  // Where a unit in each cell of the matrix grid goes (matrixOffset added); a cell of a box
  // that has no rows has no place.
  wxPoint2DDouble matrixPlaces[MatrixRows][MatrixColumns];
  bool matrixPlaced[MatrixRows][MatrixColumns]{};
};

WindowLayout LayOutWindow(const WindowLayoutInput& In);

// Where the box splits ease to for these matrix areas: 0 while nothing runs, the bottom of each
// area in the network and building views, else MatrixSplit of the rows.
struct MatrixSplits {
  double devices{0.0};
  double keyfobs{0.0};
};
MatrixSplits MatrixSplitTargets(const WindowLayoutInput& In, const wxRect& Left,
                                const wxRect& Right);

// The rows of a matrix part nColumns wide that holds nLearnt learnt units and nFree free
// slots: the learnt rows (at least one, so the system box is never without a row), then the
// free rows after them (at least one more).
struct MatrixRowCounts {
  int nLearnt{0};
  int nAll{0};
};
MatrixRowCounts CountMatrixRows(int nLearnt, int nFree, int nColumns);

// The signal security strip nHeight pixels high at the bottom of the devices box, inside its
// bottom border and the screen border on either side.
wxRect SignalSecurityPlace(const WindowSkin& Skin, const wxRect& DevicesBox, int nHeight);

// The height of a matrix area at which its system box ends: the learnt rows' share of the
// area inside its border, the area's top when there are no rows, its bottom when every row is
// learnt.  nBorder is the panel border's top and bottom together.
double MatrixSplit(const wxRect& Area, int nLearntRows, int nTotalRows, int nBorder);

// The top-left of a matrix slot's picture (Slot) on the screen, moved by (ox, oy): row nRow of
// the nRows in Box, column nColumn of nColumns, the picture centred in its cell.  The cells
// fill the box inside its panel border, widened by the screen border on every side.
wxPoint2DDouble MatrixSlot(const WindowSkin& Skin, const wxRect& Box, const wxSize& Slot, double ox,
                           double oy, int nRow, int nRows, int nColumn, int nColumns);
