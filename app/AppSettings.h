#pragma once
// The settings the application and its main window read, one row each (lib/SettingKeys.h).
// The cameras, the spin rates and the animation factor are floating values, read with their
// ranges by SettingsFile::GetNumber where the window reads them.

#include <cstddef>

#include "lib/SettingKeys.h"

namespace AppSettings {

// The periods the two timers are held to, in ms.
constexpr int MinTimerRate = 20;
constexpr int MaxTimerRate = 1000;
constexpr int MinFlashInterval = 50;
constexpr int MaxFlashInterval = 10000;

extern const SettingKey TimerRate;            // global "timerrate", ms, in its range
extern const SettingKey ScreensaverTimeout;   // user "screensavertimeout", ms
extern const SettingKey Screensaver;          // user "screensaver"
extern const SettingKey FlashInterval;        // user "flashinterval", ms, in its range
extern const SettingKey Rssi;                 // user "rssi": the link matrix keeps its cells
extern const SettingKey UserUri;              // user "uri"
extern const SettingKey GlobalUri;            // global "uri"
extern const SettingKey CustomerLogo;         // global "customerlogo"
extern const SettingKey View;                 // user "view"; its default is the current view
extern const SettingKey View3D;               // user "3dview"
extern const SettingKey WalkTestTime;         // global "walktesttime", held to the command's byte
extern const SettingKey DeviceRulesFile;      // global "devicerulesfile"
extern const SettingKey FullScreen;           // global "fullscreen": full screen is allowed
extern const SettingKey WindowFullScreen;     // user "windowfullscreen"
extern const SettingKey WindowMaximized;      // user "windowmaximized"
extern const SettingKey WindowLeft;           // user "windowleft"
extern const SettingKey WindowTop;            // user "windowtop"
extern const SettingKey WindowWidth;          // user "windowwidth"
extern const SettingKey WindowHeight;         // user "windowheight"
extern const SettingKey ShownScreenWarning;   // user "shownscreenwarning"
extern const SettingKey ShowRssi;             // user "showrssi"
extern const SettingKey AllowV2NodeAttribute; // global "allowv2nodeattribute"
extern const SettingKey AllowModeControl;     // global "allowmodecontrol"
extern const SettingKey SignalSegments;       // global "sigspecmax", at least 1
extern const SettingKey SignalDisplay;        // user "rssidisplay"
// The signal security view's colours (global), as colour texts.
extern const SettingKey IncompleteColour; // "sigsecincompletecolour"
extern const SettingKey BadColour;        // "sigsecbadcolour"
extern const SettingKey FairColour;       // "sigsecfaircolour"
extern const SettingKey GoodColour;       // "sigsecgoodcolour"
extern const SettingKey SignalColour;     // "sigsecrssicolour"
extern const SettingKey OutlineColour;    // "sigsecoutlinecolour"
extern const SettingKey VisibilityColour; // "sigsecvisibilitycolour"

// The two cameras the user turns and zooms, the 3D network view's and the building view's
// (user "3dview_xy", "3dview_yz", "3dview_xz", "3dview_zoom", and the same after
// "buildingview"): floating values, the angles in degrees.
struct CameraKeys {
  const SettingKey& angleXY;
  const SettingKey& angleYZ;
  const SettingKey& angleXZ;
  const SettingKey& zoom;
};
extern const CameraKeys Camera3D;
extern const CameraKeys CameraBuilding;

// Every row above, for the tests that check the table.
extern const SettingKey* const All[];
extern const size_t Count;

} // namespace AppSettings

// The global "fullscreen" is not 0: the window may go full screen.
bool FullScreenAllowed();
