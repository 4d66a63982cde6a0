#pragma once

// The device type table: for each of the 256 device type bytes, what the unit is called, how
// long it may stay silent before it is overdue, and how to read the three bit-packed bytes of
// its status record (data, status and mode) through item lists.
//
// One process-wide table, filled at start-up from the device type files ("devices.txt" and
// "user-devices.txt" unless the global settings name others).  A file line reads:
//
//   type  names  [(data items)] [(status items)] [(mode items)] [(poll minutes)] description
//
// type     a number literal (decimal, "0x" hexadecimal ...), 0 to 255
// names    up to four short names separated by ",", one per radio frequency code
// items    up to eight pieces separated by ",": "label[:code] {field} [comment]"; a label
//          holding ";" lists one text per field value, "#" stands for the value itself and
//          "<comma>" for a ","; {field} is {width}, {width/value} (at least value) or
//          {width:value} (equal to value, reading the same bits again); no {} is one bit
// parts    taken in this order, each the first parenthesised part left in the line; a part
//          left out or "(<default>)" stands for the default list, "()" for an empty one
//
// Lines that start with '#' or ';' and empty lines are ignored.  A malformed line (a type
// that is no number or above 255, an unclosed or too deeply nested bracket) is skipped with
// one diagnostic naming the file and line; the rest of the file loads.

#include <cstddef>
#include <cstdint>

#include "lib/strsup.h"

struct DeviceTypeItem {
  // With this bit in nValue the item matches a field equal to the value without it; without
  // it, a field at least the value.
  static constexpr uint16_t EqualityFlag = 0x1000;

  // Low 4 bits: first bit of the field; high 4 bits: its width.
  uint8_t nBitField{0};
  uint8_t nCode{0};
  uint16_t nValue{0};
  AString label;

  static bool MatchesValue(uint32_t nFieldValue, uint32_t nItemValue);
  static bool IsAtLeastTest(uint32_t nItemValue) { return (nItemValue & EqualityFlag) == 0; }

  uint32_t GetFirstBit() const { return nBitField & 0x0Fu; }
  uint32_t GetWidth() const { return nBitField >> 4; }
};

struct ItemList {
  static constexpr uint32_t MaxItems = 8;

  // Items in use, from item 0 to the last item entered.
  uint32_t nCount{0};
  // Union of the fields of the entered items.
  uint8_t nMask{0};
  DeviceTypeItem items[MaxItems];

  // Count and mask 0, every item emptied.
  void Clear();
  // Some item among the first nCount carrying nCode matches the field it selects from nByte
  // (the mask is not applied).  An item of width 0 selects no bits and never matches.
  bool FindMatch(uint8_t nByte, uint8_t nCode) const;
};

// One code name of an item list and its number; a table ends with a pair whose name is null
// and whose number is the list's "none" code.
struct DeviceCodeName {
  const char* pszName;
  uint8_t nCode;
};

// Code numbers of the three lists.
enum DataCode : uint8_t { DataCodeA = 0, DataCodeSA = 1, DataCodeI1 = 2, DataCodeNone = 11 };
enum StatusCode : uint8_t {
  StatusCodeT = 0,
  StatusCodeDF = 1,
  StatusCodePF = 2,
  StatusCodeM = 3,
  StatusCodeJ = 4,
  StatusCodeNone = 5
};
enum ModeCode : uint8_t {
  ModeCodeM = 0,
  ModeCodeW = 1,
  ModeCodeA = 2,
  ModeCodeSA = 3,
  ModeCodeC = 4,
  ModeCodeF = 5,
  ModeCodeI1 = 6,
  ModeCodeNone = 15
};

extern const DeviceCodeName DataCodeNames[];   // A, SA, I1-I9, then none (11)
extern const DeviceCodeName StatusCodeNames[]; // T, DF, PF, M, J, then none (5)
extern const DeviceCodeName ModeCodeNames[];   // M, W, A, SA, C, F, I1-I9, then none (15)

struct DeviceTypeEntry {
  static constexpr uint32_t DataCodeCount = 11;
  static constexpr uint32_t StatusCodeCount = 5;
  static constexpr uint32_t ModeCodeCount = 15;
  static constexpr uint8_t DefaultPollTime = 40; // half minutes

  // The values Load starts from: lists empty, names "???", description "Unknown", poll time
  // 40, no lines; defined only for type 255, the type of an unlearnt unit.
  void Reset(uint32_t nType);

  uint32_t bDefined{0};
  ItemList dataItems;
  ItemList statusItems;
  ItemList modeItems;
  // Per code: bit i set when item i of the list carries that code.
  uint8_t dataCodes[DataCodeCount]{};
  uint8_t statusCodes[StatusCodeCount]{};
  uint8_t modeCodes[ModeCodeCount]{};
  // Text lines the unit's details take in the presentation.
  uint8_t nLines{0};
  // Half minutes a device may stay unheard before it is overdue.
  uint8_t nPollTime{DefaultPollTime};
  AString names[4];
  AString description;
};

class DeviceTypeTable {
public:
  static constexpr uint32_t TypeCount = 256;
  static constexpr uint8_t UnlearntType = 0xFF;
  // Bracket nesting a device line may use; deeper lines are refused.
  static constexpr int MaxNesting = 16;

  // The entry of a type byte.  Before Load every entry is blank (empty texts, no items).
  static const DeviceTypeEntry& Get(uint8_t nType);
  static DeviceTypeEntry& GetMutable(uint8_t nType);

  // Resets every entry, then reads pText's lines when given, else the device type files.
  // True when every line was accepted and every named file opened.
  static bool Load(const AString* pText = nullptr);
  static bool Load(const AString& Text) { return Load(&Text); }
  // Resets every entry and reads the files named in FileList (separated by ";", each piece
  // de-quoted, empty pieces skipped), in order.  What Load does with the settings' names.
  static bool LoadFiles(const AString& FileList);

  // Enters one line of a device type file.  pszSource and nLineNumber (the file and the line
  // number from 1; null and 0 for no file) only name the line in diagnostics.  False when the
  // line is refused, in which case nothing changed.
  static bool ParseLine(const AString& Line, const char* pszSource = nullptr,
                        uint32_t nLineNumber = 0);

  // The kind a status line's "devtype" key implies: the word after the first word "devtype"
  // (from word 2 on) read as a number: 0 gives 2 (system), 0x70 to 0x7F give 1 (keyfob), any
  // other value 0 (device).  nDefaultKind without such a word.
  static uint8_t FindTypeToken(const AString& Line, uint8_t nDefaultKind);

private:
  static DeviceTypeEntry* Entries();
  static void ResetAll();
  static void ApplyFallbackDescriptions();
};

// Fills List from the first parenthesised part of ItemText (cut out of it), or from
// pszDefault when there is none or it reads "<default>".  With pCodes (ending in a nameless
// pair) and pCodeFlags, the text after a label's first ':' is its code name.  Answers the
// number of label lines entered.
uint32_t ParseItemList(AString& ItemText, ItemList& List, const char* pszDefault,
                       const DeviceCodeName* pCodes, size_t nCodes, uint8_t* pCodeFlags);

// Cuts the first cOpen..cClose part out of Source (a backslash hides the character after it;
// quotes and nested brackets inside the part are stepped over): Out gets the text strictly
// inside, trimmed (to the end of the text when the closer is missing), and Source the text
// before and after it joined and trimmed.  False, nothing changed, without an opener.
bool ExtractBracketGroup(AString& Out, AString& Source, char cOpen, char cClose);

// The position just after the cClose that matches at nStart, stepping over backslash pairs,
// quoted texts and nested (), [] and {} parts; the length of the text when none does or the
// parts nest deeper than DeviceTypeTable::MaxNesting.
int ScanQuotedToken(const AString& Text, char cClose, int nStart);

// The text of one item value: the label itself unless it holds ";", else its nValue-th
// ";"-separated piece; " " for an empty piece or a value past the last piece.
void ItemValueText(const AString& Label, uint32_t nValue, AString& Out);

// (nByte >> first bit) & (2^width - 1).
uint32_t ExtractBitField(uint8_t nByte, uint8_t nBitField);

// Decodes item nItem of an item array against nByte.  False when nItem is not below nCount
// or the label is empty; else the outputs given (each may be null) get the value text, the
// field value, the width, the compare value and the code.
bool DecodeItem(const DeviceTypeItem* pItems, uint32_t nCount, uint32_t nItem, uint8_t nByte,
                AString* pText, uint32_t* pFieldValue, uint32_t* pWidth, uint32_t* pItemValue,
                uint8_t* pCode);
