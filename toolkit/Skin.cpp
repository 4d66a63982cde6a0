/*
 * Holds the colours, sizes and rectangles the drawn panels use as globals, and fills them from the
 * global settings. SkinSettings does the filling in one pass; until it has run, the colours are
 * invalid and the measures are zero, so it must come before any drawing that uses them. The
 * getters build a settings key by joining a prefix and a fixed ending, and hand a built-in default
 * to the lookup. Fonts have no global here: MakeSkinFont looks up size and face again on every
 * call.
 */
#include "toolkit/Skin.h"

#include "lib/SettingKeys.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/ShownText.h"

wxColour g_PrimaryColour;
wxColour g_BackgroundColour;
wxColour g_InfoTextColour;
wxColour g_IdTextShadowColour;
wxColour g_MainWindowBackgroundColour;
wxColour g_PanelTextColour;
wxColour g_BannerTextInfoColour;
wxColour g_BannerTextWarningColour;
wxColour g_BannerTextErrorColour;
wxColour g_LightGreyLineColour;
wxColour g_DarkGreyLineColour;

int g_ScreenBorder = 0;
int g_PanelGutterSize = 0;
wxPoint g_BoxIconOffset;
SkinBorder g_BoxBorder;
SkinBorder g_PanelBorder;
SkinBorder g_LedBorder;
wxRect g_DeviceIdRect;
wxRect g_ButtonRect;
wxSize g_ButtonSize;
wxPoint g_HelpButtonPos;
wxRect g_TextInfoRect;
wxRect g_PanelInfoRect;
wxRect g_ExpanderInfoRect;
SkinBorder g_ExpanderInfoBorder;
wxPoint g_DeviceCentre;
wxSize g_ExpandedDeviceSize;
int g_RssiBorder = 0;
int g_RssiSegments = 0;
wxRect g_RssiSrcIdRect;
wxRect g_RssiDstIdRect;
wxRect g_LoggingTriggerRect;
int g_RssiMax = 0;
int g_RssiMin = 0;
unsigned g_MeterSegments = 0;
int g_MeterSegmentSize = 0;
unsigned g_MeterDirection = 0;
wxRect g_MeterRxRect;
wxRect g_MeterTxRect;
// The table of worded buttons in PictureWords.cpp keeps the addresses of these three rectangles,
// not copies, so values assigned later reach it without any update there.
wxRect g_ToolbarWordRect;
wxRect g_ModeWordRect;
wxRect g_SetWordRect;
wxColour g_ButtonWordColour;
wxColour g_ButtonWordOverColour;
wxColour g_ButtonWordPressedColour;

namespace {

// Settings text into toolkit text, one character per byte for a settings file written in an
// 8-bit code page.
wxString SettingText(const AString& Text) {
  return ToolkitText(Text.pText, static_cast<size_t>(Text.nLength));
}

// The result is a reference, so callers convert it within the same expression that creates the
// temporary key and default.
const AString& SkinText(const AString& Key, const AString& Default) {
  return GetGlobalSettings().Get(Key, Default);
}

// The default only takes part in the lookup. It is not tried again when the text found is
// unreadable, unlike in ReadSettingColour, so callers can receive an invalid colour.
wxColour SkinColour(const char* pszKey, const char* pszDefault) {
  const wxString Text = SettingText(SkinText(AString(pszKey), AString(pszDefault)));
  // An empty text or one the toolkit cannot read leaves the colour invalid.
  wxColour Colour;
  if (!Text.empty())
    Colour.Set(Text);
  return Colour;
}

// The integers that are read as text with a text default; the same as GetSkinInt with that
// default as a number.
int SkinTextInt(const char* pszKey, const char* pszDefault) {
  return SkinText(AString(pszKey), AString(pszDefault)).ToInt();
}

} // namespace

// The default is turned into decimal text so that it takes the same path as a stored value: 19
// becomes "19" and is parsed back to 19.
int GetSkinInt(const AString& Key, int nDefault) {
  return SkinText(Key, AString::Formatify("%d", nDefault)).ToInt();
}

int GetSkinFontSize(const AString& Prefix, int nDefault) {
  return GetSkinInt(Prefix + "fontsize", nDefault);
}

wxString GetSkinFontFace(const AString& Default) {
  return SettingText(SkinText(AString("fontface"), Default));
}

// No separator goes between prefix and ending: "helpbutton" reads "helpbuttonleft" and
// "helpbuttontop".
wxPoint GetSkinPoint(const AString& Prefix, int nLeft, int nTop) {
  return wxPoint(GetSkinInt(Prefix + "left", nLeft), GetSkinInt(Prefix + "top", nTop));
}

std::pair<int, int> GetSkinRightBottom(const AString& Prefix, int nRight, int nBottom) {
  return {GetSkinInt(Prefix + "right", nRight), GetSkinInt(Prefix + "bottom", nBottom)};
}

wxSize GetSkinSize(const AString& Prefix, int nWidth, int nHeight) {
  return wxSize(GetSkinInt(Prefix + "sizewidth", nWidth),
                GetSkinInt(Prefix + "sizeheight", nHeight));
}

// The "rect" in the endings keeps these keys apart from those of GetSkinSize, so one prefix can
// serve both: "button" gives "buttonrectwidth" (default 126) here and "buttonsizewidth" (default
// 75) there.
wxRect GetSkinRect(const AString& Prefix, int nLeft, int nTop, int nWidth, int nHeight) {
  return wxRect(GetSkinInt(Prefix + "rectleft", nLeft), GetSkinInt(Prefix + "recttop", nTop),
                GetSkinInt(Prefix + "rectwidth", nWidth),
                GetSkinInt(Prefix + "rectheight", nHeight));
}

// The points merely carry two numbers each. For "box" the keys start with "boxborder", and the
// defaults 56, 56, 6, 6 come out as LeftTop (56, 56) and RightBottom (6, 6); the far pair is
// passed on as read, not worked out from the near one.
void GetSkinBorder(const AString& Prefix, int nLeft, int nTop, int nRight, int nBottom,
                   wxPoint& LeftTop, wxPoint& RightBottom) {
  const AString BorderPrefix = Prefix + "border";
  LeftTop = GetSkinPoint(BorderPrefix, nLeft, nTop);
  const std::pair<int, int> Far = GetSkinRightBottom(BorderPrefix, nRight, nBottom);
  RightBottom = wxPoint(Far.first, Far.second);
}

SkinBorder GetSkinBorder(const AString& Prefix, int nLeft, int nTop, int nRight, int nBottom) {
  wxPoint LeftTop;
  wxPoint RightBottom;
  GetSkinBorder(Prefix, nLeft, nTop, nRight, nBottom, LeftTop, RightBottom);
  return SkinBorder{LeftTop.x, LeftTop.y, RightBottom.x, RightBottom.y};
}

// Falls back in two stages: the stored text is tried first, then the key's own default, so the
// result is invalid only if that default cannot be read either.
wxColour ReadSettingColour(const SettingKey& Key) {
  const AString Text = ReadSetting(Key);
  wxColour Colour;
  if (Text.nLength > 0)
    Colour.Set(SettingText(Text));
  // An empty text skipped Set and an unreadable one failed in it; both leave the colour invalid,
  // so this one test catches them.
  if (!Colour.IsOk()) {
    DebugPrint("Setting %s: '%s' is no colour; using %s\n", Key.pszKey, Text.pText, Key.pszDefault);
    Colour.Set(wxString::FromUTF8(Key.pszDefault));
  }
  return Colour;
}

// The prefix selects only the size, for example "buttonwordfontsize"; the face comes from the
// single key "fontface", shared by all skin fonts. With an empty face name the toolkit picks a
// face from the swiss family.
wxFont MakeSkinFont(const AString& Prefix, int nDefaultSize, bool bBold) {
  return wxFont(GetSkinFontSize(Prefix, nDefaultSize), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                bBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, GetSkinFontFace(AString()),
                wxFONTENCODING_DEFAULT);
}

// Assigns the globals in place, so pointers to them stay valid across a call.
void SkinSettings() {
  g_PrimaryColour = SkinColour("primarycolour", "#7ac144");
  g_BackgroundColour = SkinColour("backgroundcolour", "#111211");
  g_InfoTextColour = SkinColour("infotextcolour", "#000000");
  g_IdTextShadowColour = SkinColour("idtextshadowcolour", "#ffffff");
  g_MainWindowBackgroundColour = SkinColour("mainwindowbackgroundcolour", "#000000");
  g_PanelTextColour = SkinColour("paneltextcolour", "#000000");
  g_BannerTextInfoColour = SkinColour("bannertextinfocolour", "#ffffff");
  g_BannerTextWarningColour = SkinColour("bannertextwarningcolour", "#ffffff");
  g_BannerTextErrorColour = SkinColour("bannertexterrorcolour", "#ff0000");
  g_LightGreyLineColour = SkinColour("lightgreylinecolour", "#808080");
  g_DarkGreyLineColour = SkinColour("darkgreylinecolour", "#404040");

  g_ScreenBorder = GetSkinInt("screenborder", 6);
  g_PanelGutterSize = GetSkinInt("panelguttersize", 19);
  g_BoxIconOffset = GetSkinPoint("boxiconoffset", 8, 8);
  g_BoxBorder = GetSkinBorder("box", 56, 56, 6, 6);
  g_PanelBorder = GetSkinBorder("panel", 10, 10, 10, 26);
  g_LedBorder = GetSkinBorder("led", 5, 5, 5, 13);
  g_DeviceIdRect = GetSkinRect("deviceid", 7, 4, 14, 11);
  g_ButtonRect = GetSkinRect("button", 15, 374, 126, 235);
  g_ButtonSize = GetSkinSize("button", 75, 62);
  g_HelpButtonPos = GetSkinPoint("helpbutton", 109, 625);
  g_TextInfoRect = GetSkinRect("textinfo", 12, 343, 131, 15);
  g_PanelInfoRect = GetSkinRect("panelinfo", 6, 54, 143, 209);
  g_ExpanderInfoRect = GetSkinRect("expanderinfo", 6, 103, 143, 160);
  g_ExpanderInfoBorder = GetSkinBorder("expanderinfo", 7, 7, 7, 7);
  g_DeviceCentre = GetSkinPoint("devicecentre", 30, 23);
  g_ExpandedDeviceSize = GetSkinSize("expandeddevice", 267, 236);
  g_RssiBorder = GetSkinInt("rssiborder", 3);
  // The text default "5" gives the same result as GetSkinInt with 5.
  g_RssiSegments = SkinTextInt("rssisegments", "5");
  g_RssiSrcIdRect = GetSkinRect("rssisrcid", 2, 2, 14, 11);
  g_RssiDstIdRect = GetSkinRect("rssidstid", 29, 2, 14, 11);
  g_LoggingTriggerRect = GetSkinRect("loggingtrigger", 11, 12, 32, 32);
  g_RssiMax = SkinTextInt("rssimax", "-60");
  g_RssiMin = SkinTextInt("rssimin", "-105");
  g_MeterSegments = static_cast<unsigned>(SkinTextInt("metersegments", "5"));
  g_MeterSegmentSize = GetSkinInt("metersegmentsize", 13);
  g_MeterDirection = static_cast<unsigned>(SkinTextInt("meterdirection", "2"));
  g_MeterRxRect = GetSkinRect("meterrx", 29, 631, 65, 11);
  g_MeterTxRect = GetSkinRect("metertx", 29, 649, 65, 11);
  // With these defaults, a picture drawn at (100, 50) has its word box at (107, 87), 61 by 21;
  // DrawPictureWord fits the word to 59 pixels of that width.
  g_ToolbarWordRect = GetSkinRect("toolbarword", 7, 37, 61, 21);
  g_ModeWordRect = GetSkinRect("modeword", 3, 3, 36, 16);
  g_SetWordRect = GetSkinRect("setword", 27, 3, 27, 18);
  g_ButtonWordColour = SkinColour("buttonwordcolour", "#ffffff");
  // Has the same default as "primarycolour" but its own key, so changing the primary colour leaves
  // this one alone.
  g_ButtonWordOverColour = SkinColour("buttonwordovercolour", "#7ac144");
  g_ButtonWordPressedColour = SkinColour("buttonwordpressedcolour", "#5a8f33");
}
