#pragma once

// What the monitor knows about the connected control panel or stand-alone receiver: firmware
// version, device slots, radio frequency code, the extended flag (expanders, keyfobs and zone
// lists), the selected expander and the expanders' zone ranges.
//
// The comms engine owns one record and fills it from the panel's replies; every status record
// points to the engine's record; the main window and the expander chooser keep copies.
//
// Text form: three lines, "version", "pladus" and "zonelist", written at the head of every
// recording and read back by playback.  Values read from text are held to what the wire can
// carry, so a recording cannot make a field index past the zone table.

#include <cstdint>

class ADateTime;
class AString;

struct PanelInfo {
  static constexpr uint32_t ZonePairs = 16;
  static constexpr uint32_t ZoneWords = 2 * ZonePairs;
  static constexpr uint32_t MaxDeviceSlots = 32;
  static constexpr uint32_t MaxFrequency = 2;

  // Every field as after construction: version 0.0.0, 32 device slots, frequency code 0, no
  // expanders, all zone words 0, bChanged false.
  PanelInfo() = default;
  // The same with bExtended set to the argument.
  explicit PanelInfo(bool bExtendedPanel) : bExtended(bExtendedPanel) {}

  // Copies every field but bChanged, which becomes false here.  Answers this record.
  PanelInfo& Copy(const PanelInfo& Other);
  // Whether every field that Copy copies is the same in both.
  bool SameAs(const PanelInfo& Other) const;

  // Takes one text line whose first word is "version", "pladus" or "zonelist" (keywords are
  // case-sensitive; a recording's time word is already removed).  True, with bChanged set,
  // when the keyword is one of the three; any other line changes nothing and answers false.
  // Missing or malformed numbers leave their fields 0; a value out of range (frequency code
  // above 2, more than 32 device slots, a selected expander not below the expander count or
  // above 15) falls back to 0, or to 32 for the device slots.
  bool ParseLine(const AString& Line);

  // Appends the three lines, each ending in "\n".  The first carries the seconds from Clock
  // to now (0 when Clock is later), the other two 0.0; Clock becomes now.
  void Format(AString& Out, ADateTime& Clock) const;

  // The first zone number of the selected expander: what zone and display numbers of units
  // on an extended panel count from.  0 when the selection lies outside the zone table.
  uint32_t GetSelectedZoneStart() const;

  uint32_t nVersionMajor{0};
  uint32_t nVersionMinor{0};
  uint32_t nVersionBuild{0};
  uint32_t nDeviceSlots{MaxDeviceSlots};
  // 0, 1 or 2: which of a device type's names applies.
  uint32_t nFrequency{0};
  bool bExtended{false};
  uint32_t nExpanders{0};
  // The 16-bit extended word of the version reply, carried unchanged.
  uint32_t nExtendedWord{0};
  // From 0; indexes a zone pair.
  uint32_t nSelectedExpander{0};
  // Set when a text line was taken in; cleared by Copy and once the engine has reported.
  bool bChanged{false};
  // Pair n (words 2n and 2n + 1) belongs to expander n: its first zone number and a second
  // word kept beside it.
  uint32_t zoneRanges[ZoneWords]{};
};
