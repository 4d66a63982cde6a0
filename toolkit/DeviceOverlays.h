#pragma once

// Device image overlays: per device type, which picture or colour to use while the device's
// data bits and status bits hold given values.
//
// The rule file (global setting "deviceoverlayfile", default "device-overlays.txt", relative to
// the current directory) is read once, as the last step of LoadAllImages.  A line reads
//
//   type  data-mask  data-value  status-mask  status-value  kind  [image name ...]
//
// type      a number literal of a defined device type, 0 to 255
// masks     number literals, each reduced to its low 8 bits; a rule matches when
//           (data & data-mask) == data-value and (status & status-mask) == status-value
// kind      (any letter case) "#rrggbb" or another colour text beginning with '#': a colour
//           rule, which recolours the device's picture and box; "device": the image replaces
//           the device picture; "ledN" / "ledNback" with N of 1 to 3: the front / background
//           picture of LED N
// image     the rest of the line (blanks allowed; one pair of enclosing quotes is removed),
//           looked up like every other image; not used by a colour rule
//
// Empty lines and lines whose first word begins with ';' or '#' are comments.  A line that
// cannot be read (too few words, a word that is no number, an undefined type, an LED number
// outside 1 to 3, a colour that is no colour, no image name) is skipped with one diagnostic
// naming the file and line; the rest of the file loads.  An unknown kind word is reported and
// read as "device".  A rule whose image cannot be loaded is dropped with a diagnostic and makes
// the load fail, as any missing required image does.
//
// Lookups take the rules of the type in file order; the first rule whose colour flag, kind and
// masks match wins.  GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>

#include <cstdint>

#include "lib/strsup.h"

struct ColourOverlaySet;

// One rule; owned by its type's rule list.
struct DeviceOverlayRule {
  // Kind values: 0 the device picture (colour rules too); N an LED background of LED N;
  // N + 3 the front picture of LED N (N of 1 to 3).
  static constexpr uint8_t KindDevice = 0;
  static constexpr uint8_t KindLedBack = 0;  // + LED number
  static constexpr uint8_t KindLedFront = 3; // + LED number

  uint8_t nColourFlag{0}; // 1 for a colour rule
  uint8_t nKind{KindDevice};
  uint8_t nDataMask{0};
  uint8_t nDataValue{0};
  uint8_t nStatusMask{0};
  uint8_t nStatusValue{0};
  wxColour colour;
  // The rule's picture; for a colour rule the type's base device image tinted grey-keyed.
  wxBitmap bitmap;
  // A colour rule's shared set (owned by the image store's cache); null otherwise.
  ColourOverlaySet* pColourOverlaySet{nullptr};

  bool Matches(uint8_t nData, uint8_t nStatus) const {
    return (nData & nDataMask) == nDataValue && (nStatus & nStatusMask) == nStatusValue;
  }
};

// Reads the rule file the settings name.  A file that cannot be opened is reported and gives no
// rules, which is no failure.  False when a rule's image could not be loaded.
bool ReadDeviceOverlays();
// Reads one rule file (named Path in the diagnostics), adding to the rules already held.
// Only a regular file is read, and only its first MaxDeviceOverlayRules rule lines: each rule
// holds a picture of its own, so the rest of a longer file is left out with one message.
bool ReadDeviceOverlayFile(const AString& Path);
constexpr uint32_t MaxDeviceOverlayRules = 1000;
// Deletes every rule.
void FreeDeviceOverlays();

// The first colour rule of the type whose masks match: its colour overlay set, or null.
ColourOverlaySet* FindColourOverlay(uint32_t nType, uint8_t nData, uint8_t nStatus);
// The first rule of the type with this colour flag and kind 0 whose masks match: its picture
// (for colour flag 1 the tinted device picture), or null.
wxBitmap* FindDeviceImageOverlay(uint32_t nType, uint8_t nData, uint8_t nStatus,
                                 uint8_t nColourFlag);
// The same for the background (kind nLed + 1) and front (kind nLed + 4) pictures of LED index
// nLed (0 to 2).
wxBitmap* FindLedBackOverlay(uint32_t nLed, uint32_t nType, uint8_t nData, uint8_t nStatus,
                             uint8_t nColourFlag);
wxBitmap* FindLedOverlay(uint32_t nLed, uint32_t nType, uint8_t nData, uint8_t nStatus,
                         uint8_t nColourFlag);

// The rules held for a type in file order (for tests and tools); null when it has none.
const DeviceOverlayRule* GetDeviceOverlayRule(uint32_t nType, uint32_t nIndex);
