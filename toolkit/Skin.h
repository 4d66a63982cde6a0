#pragma once

// The skin: every part of the window's look that the global settings file can change.
//
// The readers below fetch one skin value by key with a default given at the call site.  They
// read only the global settings store (never the user store) and never write a setting.  A key
// that is absent gives the default; a key that is present always wins, even when its value is
// empty or no number (the string class's number conversion then decides, usually 0).
//
// Composite values are stored as several integer keys made by appending fixed suffixes to a
// prefix P:
//
//   point      P + "left", P + "top"
//   size       P + "sizewidth", P + "sizeheight"
//   rectangle  P + "rectleft", P + "recttop", P + "rectwidth", P + "rectheight"
//   border     P + "borderleft", P + "bordertop", P + "borderright", P + "borderbottom"
//   font size  P + "fontsize"
//
// and one key "fontface" gives the face of every skin font.
//
// SkinSettings loads the process-wide skin globals below once at start-up; they are zero (the
// colours invalid) until then and only read afterwards.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <utility>

#include "lib/strsup.h"

struct SettingKey;

// A frame's four border widths, in pixels.
struct SkinBorder {
  int nLeft{0};
  int nTop{0};
  int nRight{0};
  int nBottom{0};
};

// ---- readers ------------------------------------------------------------------------------

// The key's text converted to a signed 32-bit number; the default is offered as "%d" text.
int GetSkinInt(const AString& Key, int nDefault);
// GetSkinInt of Prefix + "fontsize".
int GetSkinFontSize(const AString& Prefix, int nDefault);
// The text of the key "fontface", or Default when absent, as toolkit text (UTF-8, one
// character per byte when the bytes are no valid UTF-8).  Empty means the toolkit's face.
wxString GetSkinFontFace(const AString& Default);
// (Prefix + "left", Prefix + "top").
wxPoint GetSkinPoint(const AString& Prefix, int nLeft, int nTop);
// (Prefix + "right", Prefix + "bottom").
std::pair<int, int> GetSkinRightBottom(const AString& Prefix, int nRight, int nBottom);
// (Prefix + "sizewidth", Prefix + "sizeheight").
wxSize GetSkinSize(const AString& Prefix, int nWidth, int nHeight);
// (Prefix + "rectleft", "recttop", "rectwidth", "rectheight").
wxRect GetSkinRect(const AString& Prefix, int nLeft, int nTop, int nWidth, int nHeight);
// The border keys of Prefix + "border": left and top into LeftTop (x, y), right and bottom
// into RightBottom (x, y).
void GetSkinBorder(const AString& Prefix, int nLeft, int nTop, int nRight, int nBottom,
                   wxPoint& LeftTop, wxPoint& RightBottom);
// The same four values as one record.
SkinBorder GetSkinBorder(const AString& Prefix, int nLeft, int nTop, int nRight, int nBottom);

// A settings row (lib/SettingKeys.h) read as a colour text ("#rrggbb" or a colour's name).  A
// text that is no colour gives the row's default colour, and the diagnostics say so.
wxColour ReadSettingColour(const SettingKey& Key);

// A skin font: Swiss family, normal style, the size GetSkinFontSize gives for the prefix, the
// face of GetSkinFontFace (empty default), no underline, the default encoding; bold or normal
// weight as asked.
wxFont MakeSkinFont(const AString& Prefix, int nDefaultSize, bool bBold);

// Loads every global below from the global settings, in the order they are declared.  Run
// once at start-up, after the language is chosen and before the images are loaded.
void SkinSettings();

// ---- the skin globals ---------------------------------------------------------------------

extern wxColour g_PrimaryColour;              // "primarycolour", #7ac144
extern wxColour g_BackgroundColour;           // "backgroundcolour", #111211
extern wxColour g_InfoTextColour;             // "infotextcolour", #000000
extern wxColour g_IdTextShadowColour;         // "idtextshadowcolour", #ffffff
extern wxColour g_MainWindowBackgroundColour; // "mainwindowbackgroundcolour", #000000
extern wxColour g_PanelTextColour;            // "paneltextcolour", #000000
extern wxColour g_BannerTextInfoColour;       // "bannertextinfocolour", #ffffff
extern wxColour g_BannerTextWarningColour;    // "bannertextwarningcolour", #ffffff
extern wxColour g_BannerTextErrorColour;      // "bannertexterrorcolour", #ff0000
extern wxColour g_LightGreyLineColour;        // "lightgreylinecolour", #808080
extern wxColour g_DarkGreyLineColour;         // "darkgreylinecolour", #404040

extern int g_ScreenBorder;              // "screenborder", 6
extern int g_PanelGutterSize;           // "panelguttersize", 19
extern wxPoint g_BoxIconOffset;         // "boxiconoffset" point, 8, 8
extern SkinBorder g_BoxBorder;          // "box" border, 56, 56, 6, 6
extern SkinBorder g_PanelBorder;        // "panel" border, 10, 10, 10, 26
extern SkinBorder g_LedBorder;          // "led" border, 5, 5, 5, 13
extern wxRect g_DeviceIdRect;           // "deviceid" rectangle, 7, 4, 14, 11
extern wxRect g_ButtonRect;             // "button" rectangle, 15, 374, 126, 235
extern wxSize g_ButtonSize;             // "button" size, 75 x 62
extern wxPoint g_HelpButtonPos;         // "helpbutton" point, 109, 625
extern wxRect g_TextInfoRect;           // "textinfo" rectangle, 12, 343, 131, 15
extern wxRect g_PanelInfoRect;          // "panelinfo" rectangle, 6, 54, 143, 209
extern wxRect g_ExpanderInfoRect;       // "expanderinfo" rectangle, 6, 103, 143, 160
extern SkinBorder g_ExpanderInfoBorder; // "expanderinfo" border, 7, 7, 7, 7
extern wxPoint g_DeviceCentre;          // "devicecentre" point, 30, 23
extern wxSize g_ExpandedDeviceSize;     // "expandeddevice" size, 267 x 236
extern int g_RssiBorder;                // "rssiborder", 3
extern int g_RssiSegments;              // "rssisegments", 5
extern wxRect g_RssiSrcIdRect;          // "rssisrcid" rectangle, 2, 2, 14, 11
extern wxRect g_RssiDstIdRect;          // "rssidstid" rectangle, 29, 2, 14, 11
extern wxRect g_LoggingTriggerRect;     // "loggingtrigger" rectangle, 11, 12, 32, 32
extern int g_RssiMax;                   // "rssimax", -60 (dBm)
extern int g_RssiMin;                   // "rssimin", -105 (dBm)
extern unsigned g_MeterSegments;        // "metersegments", 5
extern int g_MeterSegmentSize;          // "metersegmentsize", 13
extern unsigned g_MeterDirection;       // "meterdirection", 2
extern wxRect g_MeterRxRect;            // "meterrx" rectangle, 29, 631, 65, 11
extern wxRect g_MeterTxRect;            // "metertx" rectangle, 29, 649, 65, 11
// The words drawn over button pictures (toolkit/PictureWords.h): their boxes, relative to the
// picture, and their colours on the unpressed, hovered and pressed faces.
extern wxRect g_ToolbarWordRect;           // "toolbarword" rectangle, 7, 37, 61, 21
extern wxRect g_ModeWordRect;              // "modeword" rectangle, 3, 3, 36, 16
extern wxRect g_SetWordRect;               // "setword" rectangle, 27, 3, 27, 18
extern wxColour g_ButtonWordColour;        // "buttonwordcolour", #ffffff
extern wxColour g_ButtonWordOverColour;    // "buttonwordovercolour", #7ac144
extern wxColour g_ButtonWordPressedColour; // "buttonwordpressedcolour", #5a8f33
