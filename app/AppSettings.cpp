/*
 * Builds the table of settings as constant rows: the store a setting lives in, its name there, its
 * default as text and, for some, a lowest and a highest value. Callers hand a row to a reading
 * function such as ReadSettingFlag, so name, default and limits stay in one place. The two camera
 * groups and the All array refer to the rows defined above them and hold no copies. A new row
 * needs its extern declaration in the header, its definition here and its own entry in All.
 */
#include "app/AppSettings.h"

namespace AppSettings {

// Short names that keep the rows readable. They stay local to this file, as constants do by
// default; the rows are visible elsewhere only because the header, included above, declares them
// extern.
constexpr SettingStore Global = SettingStore::Global;
constexpr SettingStore User = SettingStore::User;

// The two timers wake the window for every tick: a period of nothing (or less) would keep it
// busy with nothing to do and starve the rest of its events, signals among them.
const SettingKey TimerRate{Global, "timerrate", "50", MinTimerRate, MaxTimerRate};
// In ms, so the default is five minutes. Unlike the two timer periods, this row carries no limits.
const SettingKey ScreensaverTimeout{User, "screensavertimeout", "300000"};
const SettingKey Screensaver{User, "screensaver", "0"};
// The default of 200 ms lies between the limits of 50 and 10000 ms.
const SettingKey FlashInterval{User, "flashinterval", "200", MinFlashInterval, MaxFlashInterval};
const SettingKey Rssi{User, "rssi", "0"};
// The next two rows share the name "uri"; only the store tells them apart, so the store must be
// given correctly wherever one is used.
const SettingKey UserUri{User, "uri", ""};
const SettingKey GlobalUri{Global, "uri", ""};
const SettingKey CustomerLogo{Global, "customerlogo", ""};
const SettingKey View{User, "view", "0"};
const SettingKey View3D{User, "3dview", "0"};
// The limits 0 and 255 are those of one unsigned byte, the form in which the command carries the
// time.
const SettingKey WalkTestTime{Global, "walktesttime", "120", 0, 255};
const SettingKey DeviceRulesFile{Global, "devicerulesfile", ""};
const SettingKey FullScreen{Global, "fullscreen", "0"};
const SettingKey WindowFullScreen{User, "windowfullscreen", "0"};
const SettingKey WindowMaximized{User, "windowmaximized", "0"};
const SettingKey WindowLeft{User, "windowleft", "20"};
const SettingKey WindowTop{User, "windowtop", "50"};
const SettingKey WindowWidth{User, "windowwidth", "1000"};
const SettingKey WindowHeight{User, "windowheight", "700"};
const SettingKey ShownScreenWarning{User, "shownscreenwarning", "0"};
const SettingKey ShowRssi{User, "showrssi", "0"};
const SettingKey AllowV2NodeAttribute{Global, "allowv2nodeattribute", "0"};
const SettingKey AllowModeControl{Global, "allowmodecontrol", "0"};
// Only a lower limit is given: at least one segment, with no upper limit set in this row.
const SettingKey SignalSegments{Global, "sigspecmax", "10", 1};
const SettingKey SignalDisplay{User, "rssidisplay", "0"};
// The colours are kept as "#rrggbb" text and carry no numeric limits.
const SettingKey IncompleteColour{Global, "sigsecincompletecolour", "#a0a0a0"};
const SettingKey BadColour{Global, "sigsecbadcolour", "#ff0000"};
const SettingKey FairColour{Global, "sigsecfaircolour", "#ffff00"};
const SettingKey GoodColour{Global, "sigsecgoodcolour", "#00ff00"};
const SettingKey SignalColour{Global, "sigsecrssicolour", "#ff54b8"};
const SettingKey OutlineColour{Global, "sigsecoutlinecolour", "#404040"};
const SettingKey VisibilityColour{Global, "sigsecvisibilitycolour", "#000000"};
// Angles start at 0 degrees and the zoom at 1. These defaults are whole numbers, but the stored
// values may have fractions.
const SettingKey Camera3DXY{User, "3dview_xy", "0"};
const SettingKey Camera3DYZ{User, "3dview_yz", "0"};
const SettingKey Camera3DXZ{User, "3dview_xz", "0"};
const SettingKey Camera3DZoom{User, "3dview_zoom", "1"};
const SettingKey CameraBuildingXY{User, "buildingview_xy", "0"};
const SettingKey CameraBuildingYZ{User, "buildingview_yz", "0"};
const SettingKey CameraBuildingXZ{User, "buildingview_xz", "0"};
const SettingKey CameraBuildingZoom{User, "buildingview_zoom", "1"};
// The members are references bound in the order the header declares them: XY, YZ, XZ, zoom. All
// four have the same type, so the compiler would not notice two of them swapped.
const CameraKeys Camera3D{Camera3DXY, Camera3DYZ, Camera3DXZ, Camera3DZoom};
const CameraKeys CameraBuilding{CameraBuildingXY, CameraBuildingYZ, CameraBuildingXZ,
                                CameraBuildingZoom};

// Kept by hand: a row left out here still compiles and works, but whatever walks the table misses
// it.
const SettingKey* const All[] = {&TimerRate,
                                 &ScreensaverTimeout,
                                 &Screensaver,
                                 &FlashInterval,
                                 &Rssi,
                                 &UserUri,
                                 &GlobalUri,
                                 &CustomerLogo,
                                 &View,
                                 &View3D,
                                 &WalkTestTime,
                                 &DeviceRulesFile,
                                 &FullScreen,
                                 &WindowFullScreen,
                                 &WindowMaximized,
                                 &WindowLeft,
                                 &WindowTop,
                                 &WindowWidth,
                                 &WindowHeight,
                                 &ShownScreenWarning,
                                 &ShowRssi,
                                 &AllowV2NodeAttribute,
                                 &AllowModeControl,
                                 &SignalSegments,
                                 &SignalDisplay,
                                 &IncompleteColour,
                                 &BadColour,
                                 &FairColour,
                                 &GoodColour,
                                 &SignalColour,
                                 &OutlineColour,
                                 &VisibilityColour,
                                 &Camera3DXY,
                                 &Camera3DYZ,
                                 &Camera3DXZ,
                                 &Camera3DZoom,
                                 &CameraBuildingXY,
                                 &CameraBuildingYZ,
                                 &CameraBuildingXZ,
                                 &CameraBuildingZoom};
// The header declares All without a size, so other files cannot work out its length with sizeof
// and need this count. It follows the list above, at present 40 entries.
const size_t Count = sizeof(All) / sizeof(All[0]);

} // namespace AppSettings

bool FullScreenAllowed() {
  // The default is "0", so full screen stays forbidden until the global setting says otherwise.
  // The user's own "windowfullscreen" row plays no part here.
  return ReadSettingFlag(AppSettings::FullScreen);
}
