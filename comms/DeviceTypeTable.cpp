/*
 * Parses the lines of the devices files into one table entry per device type, and decodes bytes
 * with the bit fields those entries describe. Load and LoadFiles reset the table, feed each line
 * to ParseLine and give undefined types a family description last. ParseLine eats its item text
 * from the front: each bracket group taken out leaves the next one first, so the order data,
 * status, mode, poll time is fixed, and what remains is the description. ParseItemList lays the
 * items of a group along the bits of a byte; ExtractBitField, DecodeItem and FindMatch read them
 * back.
 */
#include "comms/DeviceTypeTable.h"

#include <cmath>
#include <cstdarg>
#include <string>

#include "comms/CommsSettings.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/TextWords.h"
#include "lib/EvalNumber.h"
#include "lib/misc.h"

// Code names of the three item lists; each table ends with its "none" number.
const DeviceCodeName DataCodeNames[] = {
    {"A", 0},  {"SA", 1}, {"I1", 2}, {"I2", 3}, {"I3", 4},  {"I4", 5},
    {"I5", 6}, {"I6", 7}, {"I7", 8}, {"I8", 9}, {"I9", 10}, {nullptr, DataCodeNone},
};
// ParseItemList searches every row but the last and takes the last row's number for items without
// a known code, so the row with the null name must stay at the end.
const DeviceCodeName StatusCodeNames[] = {
    {"T", 0}, {"DF", 1}, {"PF", 2}, {"M", 3}, {"J", 4}, {nullptr, StatusCodeNone},
};
// The numbers also index the flag array that the entry keeps for the list, here modeCodes, so a
// new code needs room in that array.
const DeviceCodeName ModeCodeNames[] = {
    {"M", 0},   {"W", 1},   {"A", 2},   {"SA", 3},
    {"C", 4},   {"F", 5},   {"I1", 6},  {"I2", 7},
    {"I3", 8},  {"I4", 9},  {"I5", 10}, {"I6", 11},
    {"I7", 12}, {"I8", 13}, {"I9", 14}, {nullptr, ModeCodeNone},
};

namespace {

// Words of a device line and pieces of its lists: single and double quotes and backslash
// escapes.
constexpr unsigned QuoteFlags = 1 | 2 | 8;

// Each comma moves on one bit. The bracketed comment leaves an empty label, so bit 2 is passed
// over and the two faults land on bits 3 and 4.
const char* const DefaultStatusList =
    "Front Tamper:T, Rear Tamper:T, [not used], Device Fault:DF, Power Fault:PF";
// The first item reads bits 0 and 1 as a number that picks one of its four texts: 0 shows
// "Unknown", 3 shows "Auto Mode".
const char* const DefaultModeList = "Unknown;Asleep;Awake;Auto Mode:M{2},, Walktest:W";

// FindTypeToken spells out the same range itself, so the two must change together.
bool IsKeyfobType(uint32_t nType) {
  return nType >= 0x70 && nType <= 0x7F;
}

char CloserOf(char c) {
  switch (c) {
  case '(':
    return ')';
  case '[':
    return ']';
  case '{':
    return '}';
  }
  return '\0';
}

// The position after the quote that closes the one at nPos, or -1 when it stays open.
int SkipQuoted(const AString& Text, int nPos) {
  const char cQuote = Text.pText[nPos];
  for (int n = nPos + 1; n < Text.nLength; n++) {
    // The character after a backslash is stepped over, so an escaped quote does not close the
    // text.
    if (Text.pText[n] == '\\') {
      n++;
      continue;
    }
    if (Text.pText[n] == cQuote) {
      return n + 1;
    }
  }
  return -1;
}

// The position after the cClose that ends the part whose inside starts at nPos, or -1 when
// the part stays open or nests deeper than the limit.  The depth bound keeps a hostile line
// from exhausting the stack.
int ScanPart(const AString& Text, char cClose, int nPos, int nDepth) {
  while (nPos < Text.nLength) {
    const char c = Text.pText[nPos];
    // The step of two may pass the end of the text; the loop test then ends the scan and the part
    // counts as open.
    if (c == '\\') {
      nPos += 2;
      continue;
    }
    // Only the awaited closer ends the part. A closer of another kind is ordinary text, so "(a]b)"
    // ends at the ")".
    if (c == cClose) {
      return nPos + 1;
    }
    if (c == '"' || c == '\'') {
      nPos = SkipQuoted(Text, nPos);
      if (nPos < 0) {
        return -1;
      }
      continue;
    }
    if (const char cInner = CloserOf(c)) {
      // Callers start at depth 1 and each inner bracket adds one, so the recursion never goes
      // deeper than MaxNesting.
      if (nDepth >= DeviceTypeTable::MaxNesting) {
        return -1;
      }
      nPos = ScanPart(Text, cInner, nPos + 1, nDepth + 1);
      if (nPos < 0) {
        return -1;
      }
      continue;
    }
    nPos++;
  }
  return -1;
}

// Every bracket outside quotes closes, within the nesting limit.
bool BracketsBalanced(const AString& Text) {
  int nPos = 0;
  while (nPos < Text.nLength) {
    const char c = Text.pText[nPos];
    if (c == '\\') {
      nPos += 2;
      continue;
    }
    if (const char cClose = CloserOf(c)) {
      // The scan resumes after the whole group, so its inside is not walked a second time from
      // here.
      nPos = ScanPart(Text, cClose, nPos + 1, 1);
      if (nPos < 0) {
        return false;
      }
      continue;
    }
    nPos++;
  }
  return true;
}

// One diagnostic, led by the file and line it concerns when they are known.
void Complain(const char* pszSource, uint32_t nLineNumber, const char* pszFormat, ...)
    __attribute__((format(printf, 3, 4)));
void Complain(const char* pszSource, uint32_t nLineNumber, const char* pszFormat, ...) {
  AString Message;
  if (pszSource != nullptr) {
    Message.Printf("'%s' line %u: ", pszSource, nLineNumber);
  } else if (nLineNumber != 0) {
    Message.Printf("line %u: ", nLineNumber);
  }
  va_list va;
  va_start(va, pszFormat);
  Message.AppendV(pszFormat, va);
  va_end(va);
  // The finished text goes through "%s" because it quotes words of the file, where a '%' must not
  // be taken for a format.
  DebugPrint("%s", Message.pText);
}

// Minutes to half minutes kept in one byte (the low byte of the count).  The double is
// brought into range before it is converted, so no value of the file is undefined.
uint8_t PollTimeFromMinutes(double dMinutes) {
  // Fractions of a half minute are dropped: 2.75 minutes make 5.5 halves, kept as 5.
  const double dHalves = std::trunc(dMinutes * 2.0);
  if (!std::isfinite(dHalves)) {
    return 0;
  }
  const double dLimit = 4611686018427387904.0; // 2^62
  const int64_t nHalves = dHalves >= dLimit    ? INT64_C(4611686018427387904)
                          : dHalves <= -dLimit ? -INT64_C(4611686018427387904)
                                               : static_cast<int64_t>(dHalves);
  // Counts beyond a byte wrap: 130 minutes make 260 halves, kept as 4.
  return static_cast<uint8_t>(static_cast<uint64_t>(nHalves) & 0xFFu);
}

// Source with every cOpen .. cClose group taken out, as taking out the first group again and
// again would leave it, but in one pass: a line of many groups costs its length, not its
// square.  An unclosed group runs to the end.
AString WithoutBracketGroups(const AString& Source, char cOpen, char cClose) {
  std::string Kept;
  int nCopied = 0;
  for (int n = 0; n < Source.nLength; n++) {
    if (Source.pText[n] == '\\') {
      n++;
      continue;
    }
    if (Source.pText[n] != cOpen) {
      continue;
    }
    // nCopied is the start of the text not yet kept, so this appends the run between the previous
    // group and this one.
    Kept.append(Source.pText + nCopied, size_t(n - nCopied));
    const int nAfter = ScanPart(Source, cClose, n + 1, 1);
    nCopied = nAfter < 0 ? Source.nLength : nAfter;
    // The loop's own increment brings n to the first character after the group.
    n = nCopied - 1;
  }
  if (nCopied < Source.nLength) {
    Kept.append(Source.pText + nCopied, size_t(Source.nLength - nCopied));
  }
  return AString(Kept.data(), static_cast<int>(Kept.size())).Trim();
}

// The count starts at 1 even for an empty label, so ParseItemList calls this only for labels with
// text.
uint32_t CountLabelLines(const AString& Label) {
  uint32_t nLines = 1;
  for (int n = 0; n < Label.nLength; n++) {
    nLines += Label.pText[n] == '\n';
  }
  return nLines;
}

} // namespace

// A field {2:3} carries the equality flag and matches 3 only; {2/2} does not and matches 2 and 3.
// The flag is stripped before the exact comparison, as a field taken from one byte could never
// equal a value that still held it.
bool DeviceTypeItem::MatchesValue(uint32_t nFieldValue, uint32_t nItemValue) {
  if (!IsAtLeastTest(nItemValue)) {
    return nFieldValue == (nItemValue & ~uint32_t(EqualityFlag));
  }
  return nFieldValue >= nItemValue;
}

void ItemList::Clear() {
  nCount = 0;
  nMask = 0;
  // Every slot is wiped, not just the first nCount, because ParseItemList leaves slots without a
  // label unwritten and an earlier line's item would show through.
  for (DeviceTypeItem& Item : items) {
    Item.nBitField = 0;
    Item.nCode = 0;
    Item.nValue = 0;
    Item.label.Clear();
  }
}

bool ItemList::FindMatch(uint8_t nByte, uint8_t nCode) const {
  const uint32_t nItems = nCount < MaxItems ? nCount : MaxItems;
  for (uint32_t n = 0; n < nItems; n++) {
    const DeviceTypeItem& Item = items[n];
    // A placeholder that was never entered has no field; it must not match every byte.
    if (Item.nCode != nCode || Item.GetWidth() == 0) {
      continue;
    }
    if (DeviceTypeItem::MatchesValue(ExtractBitField(nByte, Item.nBitField), Item.nValue)) {
      return true;
    }
  }
  return false;
}

void DeviceTypeEntry::Reset(uint32_t nType) {
  // The unlearnt type counts as defined from the start, so the fallback descriptions pass it by;
  // other types become defined when ParseLine accepts a line for them.
  bDefined = nType == DeviceTypeTable::UnlearntType;
  dataItems.Clear();
  statusItems.Clear();
  modeItems.Clear();
  // ParseItemList only adds bits to the three flag arrays, so they have to be zeroed here.
  for (uint8_t& n : dataCodes) {
    n = 0;
  }
  for (uint8_t& n : statusCodes) {
    n = 0;
  }
  for (uint8_t& n : modeCodes) {
    n = 0;
  }
  nLines = 0;
  nPollTime = DefaultPollTime;
  for (AString& Name : names) {
    Name = "???";
  }
  description = "Unknown";
}

DeviceTypeEntry* DeviceTypeTable::Entries() {
  // Until Load the entries hold empty texts, no items and the default poll time.
  static DeviceTypeEntry aEntries[TypeCount];
  return aEntries;
}

// The index is not checked: every uint8_t value needs an entry, so TypeCount must not fall below
// 256.
const DeviceTypeEntry& DeviceTypeTable::Get(uint8_t nType) {
  return Entries()[nType];
}

DeviceTypeEntry& DeviceTypeTable::GetMutable(uint8_t nType) {
  return Entries()[nType];
}

void DeviceTypeTable::ResetAll() {
  DeviceTypeEntry* pEntries = Entries();
  for (uint32_t n = 0; n < TypeCount; n++) {
    pEntries[n].Reset(n);
  }
}

void DeviceTypeTable::ApplyFallbackDescriptions() {
  struct Family {
    uint32_t nFirst;
    const char* pszDescription;
  } const aFamilies[] = {
      {0x10, "Unknown PIR"},
      {0x20, "Unknown Magnetic Contact"},
      {0x30, "Unknown Shock"},
      {0x70, "Unknown Keyfob"},
  };
  DeviceTypeEntry* pEntries = Entries();
  for (const Family& F : aFamilies) {
    // Fifteen types each: the last of every sixteen keeps "Unknown".
    for (uint32_t n = F.nFirst; n < F.nFirst + 15; n++) {
      if (!pEntries[n].bDefined) {
        pEntries[n].description = F.pszDescription;
      }
    }
  }
}

bool DeviceTypeTable::Load(const AString* pText) {
  if (pText == nullptr) {
    AString Files = ReadSetting(CommsSettings::DeviceFile);
    Files += ";";
    // The user's file comes second, so its line for a type is applied on top of the one in the
    // general file.
    Files += ReadSetting(CommsSettings::UserDeviceFile);
    return LoadFiles(Files);
  }

  ResetAll();
  bool bOk = true;
  uint32_t nLineNumber = 0;
  int nStart = 0;
  // The "<=" lets a text without a final newline deliver its last line. After a final newline it
  // gives one more, empty line, which ParseLine accepts.
  while (nStart <= pText->nLength) {
    int nEnd = pText->FindChar('\n', nStart);
    if (nEnd < 0 || nEnd >= pText->nLength) {
      nEnd = pText->nLength;
    }
    nLineNumber++;
    if (!ParseLine(pText->Mid(nStart, nEnd - nStart), nullptr, nLineNumber)) {
      bOk = false;
    }
    nStart = nEnd + 1;
  }
  ApplyFallbackDescriptions();
  return bOk;
}

bool DeviceTypeTable::LoadFiles(const AString& FileList) {
  ResetAll();
  bool bOk = true;
  const int nPieces = FileList.CountColumns(";", QuoteFlags);
  for (int nPiece = 0; nPiece < nPieces; nPiece++) {
    // The split respects quotes, so a quoted path may contain a ';'; the quotes come off
    // afterwards.
    const AString Path = FileList.Column(nPiece, ";", QuoteFlags).Trim().DeQuotify();
    // A setting left empty makes an empty piece, which is no failure.
    if (Path.nLength == 0) {
      continue;
    }
    AStdFile File;
    if (!File.OpenRegularToRead(Path.pText)) {
      DebugPrint("Failed to open devices file '%s'\n", Path.pText);
      // A file that cannot be opened makes the answer false, but the remaining files are still
      // read.
      bOk = false;
      continue;
    }
    AString Line;
    uint32_t nLineNumber = 0;
    while (Line.ReadLine(File) >= 0) {
      nLineNumber++;
      if (!ParseLine(Line, Path.pText, nLineNumber)) {
        bOk = false;
      }
    }
  }
  ApplyFallbackDescriptions();
  return bOk;
}

bool DeviceTypeTable::ParseLine(const AString& Line, const char* pszSource, uint32_t nLineNumber) {
  if (Line.nLength == 0 || Line.pText[0] == '#' || Line.pText[0] == ';') {
    return true;
  }
  const AString TypeWord = Line.Words(0, 1, QuoteFlags);
  if (TypeWord.nLength == 0) {
    return true; // blanks only
  }

  // Everything is checked before the entry is touched, so a refused line changes nothing.
  int nEnd = 0;
  TypeWord.ParseValueAt(0, &nEnd);
  if (nEnd != TypeWord.nLength) {
    Complain(pszSource, nLineNumber, "Device type '%s' is not a number in '%s'\n", TypeWord.pText,
             Line.pText);
    return false;
  }
  const int64_t nType = TypeWord.ToInt64();
  AString ItemText = Line.Words(2, AString::AllWords, QuoteFlags);
  // Tested on the 64-bit value, before the cast to uint8_t below could fold 256 onto type 0.
  if (nType < 0 || nType > 255) {
    Complain(pszSource, nLineNumber, "Illegal device type %02x in for '%s' in '%s'\n",
             static_cast<unsigned>(nType), ItemText.pText, Line.pText);
    return false;
  }
  if (!BracketsBalanced(ItemText)) {
    Complain(pszSource, nLineNumber,
             "Unclosed or too deeply nested brackets for device type %02x in '%s'\n",
             static_cast<unsigned>(nType), Line.pText);
    return false;
  }

  DeviceTypeEntry& Entry = GetMutable(static_cast<uint8_t>(nType));
  Entry.bDefined = 1;

  const AString Names = Line.Words(1, 1, QuoteFlags);
  const int nNames = Names.CountColumns(",", QuoteFlags);
  for (int n = 0; n < nNames && n < 4; n++) {
    Entry.names[n] = Names.Column(n, ",", QuoteFlags).Trim();
  }

  const bool bKeyfob = IsKeyfobType(static_cast<uint32_t>(nType));
  // The base to which the label lines of the three lists are added. Type 0x20 with no bracket
  // groups has 1 + 0 + 4 + 2 = 7 lines from the default lists.
  uint32_t nLines = bKeyfob ? 7 : nType < 16 ? 0 : 1;
  // The three calls must keep this order, as each removes the first group left in ItemText. A line
  // that sets only the modes still needs two groups before them, such as "(<default>)".
  nLines += ParseItemList(ItemText, Entry.dataItems, "", DataCodeNames, NUMBEROF(DataCodeNames),
                          Entry.dataCodes);
  nLines += ParseItemList(ItemText, Entry.statusItems, DefaultStatusList, StatusCodeNames,
                          NUMBEROF(StatusCodeNames), Entry.statusCodes);
  nLines += ParseItemList(ItemText, Entry.modeItems, bKeyfob ? "" : DefaultModeList, ModeCodeNames,
                          NUMBEROF(ModeCodeNames), Entry.modeCodes);
  Entry.nLines = static_cast<uint8_t>(nLines < 255 ? nLines : 255);

  AString Poll;
  // With the item lists gone, the next group is the poll time. Comments in square brackets are
  // taken out, so "(60 [slow])" reads as 60 minutes.
  if (ExtractBracketGroup(Poll, ItemText, '(', ')')) {
    Poll = WithoutBracketGroups(Poll, '[', ']');
  }
  Entry.nPollTime =
      Poll.nLength == 0 ? DeviceTypeEntry::DefaultPollTime : PollTimeFromMinutes(Poll.ToDouble());

  Entry.description = ItemText.Trim().DeQuotify();

  DebugPrint("Added device type %02lx: '%s' / '%s' - %u lines (%u data, %u status and %u mode "
             "items) poll time %0.1lf minutes\n",
             static_cast<unsigned long>(nType), Entry.names[0].pText, Entry.description.pText,
             static_cast<unsigned>(Entry.nLines), Entry.dataItems.nCount, Entry.statusItems.nCount,
             Entry.modeItems.nCount, Entry.nPollTime / 2.0);
  return true;
}

// Answers 2 for type 0, 1 for a keyfob type and 0 for any other. The first "devtype" word from the
// third word on decides; without one the caller's default comes back.
uint8_t DeviceTypeTable::FindTypeToken(const AString& Line, uint8_t nDefaultKind) {
  // Split once: playback asks this of every system line, whatever its length.
  const ATextWords Words(Line, QuoteFlags);
  for (int n = 2; n < Words.Count(); n++) {
    if (!Words.Is(n, "devtype")) {
      continue;
    }
    const int64_t nType = Words.Word(n + 1).ToInt64();
    if (nType == 0) {
      return 2;
    }
    return nType >= 0x70 && nType <= 0x7F ? 1 : 0;
  }
  return nDefaultKind;
}

// Walks the columns with nPosition as the next free bit. Column i always belongs to slot i, even
// when slots before it stay empty, so item numbers agree with the positions in the file. Answers
// the number of text lines in the labels.
uint32_t ParseItemList(AString& ItemText, ItemList& List, const char* pszDefault,
                       const DeviceCodeName* pCodes, size_t nCodes, uint8_t* pCodeFlags) {
  List.Clear();
  AString ListText;
  // An empty group "()" means no items; only a missing group or "<default>" brings in the default
  // list.
  if (!ExtractBracketGroup(ListText, ItemText, '(', ')') || ListText == "<default>") {
    ListText = pszDefault;
  }

  const bool bCodes = pCodes != nullptr && nCodes > 0 && pCodeFlags != nullptr;
  uint32_t nLines = 0;
  uint32_t nPosition = 0;
  const int nPieces = ListText.CountColumns(",", QuoteFlags);
  for (int nPiece = 0; nPiece < nPieces && static_cast<uint32_t>(nPiece) < ItemList::MaxItems;
       nPiece++) {
    const uint32_t i = static_cast<uint32_t>(nPiece);
    AString Piece = ListText.Column(nPiece, ",", QuoteFlags).Trim();

    AString Comment;
    ExtractBracketGroup(Comment, Piece, '[', ']');

    // The field: one bit by default; {w:v} re-reads the same bits for a value equal to v;
    // {w} and {w/v} take w bits (1 to 8), the latter explicit with "at least v".
    uint32_t nWidth = 1;
    uint32_t nValue = 1;
    uint32_t nAdvance = 1;
    bool bExplicit = false;
    AString Field;
    if (ExtractBracketGroup(Field, Piece, '{', '}')) {
      if (Field.nLength >= 2 && Field.pText[1] == ':') {
        const char cWidth = Field.pText[0];
        // The width is a single digit here. Anything else gives width 0, which FindMatch skips.
        nWidth = cWidth >= '0' && cWidth <= '9' ? static_cast<uint32_t>(cWidth - '0') : 0;
        // Kept below the equality flag, so the value cannot disturb it.
        nValue = (Field.Mid(2).ToUnsigned() & 0x0FFFu) | DeviceTypeItem::EqualityFlag;
        // Staying on the same bits lets several items test one field: {2:1} followed by {2:2} both
        // read the same two bits.
        nAdvance = 0;
      } else {
        const int nSlash = Field.FindChar('/');
        const int64_t nGiven = (nSlash < 0 ? Field : Field.Left(nSlash)).ToInt64();
        // Widths are forced into 1 to 8: {0} takes one bit and {12} takes eight.
        nWidth = nGiven <= 0 ? 1 : nGiven > 8 ? 8 : static_cast<uint32_t>(nGiven);
        nAdvance = nWidth;
        nValue = 0;
        if (nSlash >= 0) {
          AString After = Field.Mid(nSlash + 1);
          const int nSecond = After.FindChar('/');
          if (nSecond >= 0) {
            After = After.Left(nSecond);
          }
          nValue = After.ToUnsigned() & 0x1FFu;
          // An item with a threshold is entered even without a label: DecodeItem passes over it,
          // but FindMatch still tests it.
          bExplicit = true;
        }
      }
    }

    // Done after the split at commas, so "<comma>" can put a comma into a label without starting a
    // new item.
    Piece = Piece.Replace("<comma>", ",").Replace("#", "%u");

    uint8_t nCode = bCodes ? pCodes[nCodes - 1].nCode : 0;
    if (bCodes) {
      // The part after the first colon is cut from the label whether or not it names a code; an
      // unknown name leaves the "none" number.
      const int nColon = Piece.FindChar(':');
      if (nColon >= 0) {
        const AString Name = Piece.Mid(nColon + 1);
        Piece = Piece.Left(nColon);
        for (size_t k = 0; k + 1 < nCodes; k++) {
          if (Name == pCodes[k].pszName) {
            nCode = pCodes[k].nCode;
            // Bit i records that slot i carries the code: "Device Fault:DF" in slot 3 of the
            // default status list sets 0x08.
            pCodeFlags[nCode] = static_cast<uint8_t>(pCodeFlags[nCode] | (1u << i));
            break;
          }
        }
      }
    }
    const AString Label = Piece.Trim().DeQuotify();

    DeviceTypeItem& Item = List.items[i];
    Item.nCode = nCode;
    if (Label.nLength != 0 || bExplicit) {
      // The first bit is stored in four bits, so it stops at 15. A field that starts past bit 7
      // reads as 0 from a byte.
      const uint32_t nFirstBit = nPosition < 15 ? nPosition : 15;
      // The high half holds the width, the low half the first bit: two bits from bit 3 are 0x23.
      Item.nBitField = static_cast<uint8_t>((nWidth << 4) | nFirstBit);
      Item.nValue = static_cast<uint16_t>(nValue);
      Item.label = Label;
      // Two bits from bit 3 add 0x18 to the mask. Later positions lie outside the byte, and far
      // enough along the shift itself would be undefined.
      if (nPosition < 8) {
        List.nMask =
            static_cast<uint8_t>(List.nMask | ((((1u << nWidth) - 1u) << nPosition) & 0xFFu));
      }
      if (List.nCount < i + 1) {
        // nCount is the highest used slot plus one, not the number of items, so slots below it may
        // be empty.
        List.nCount = i + 1;
      }
      if (Label.nLength != 0) {
        nLines += CountLabelLines(Label);
      }
    }
    // Outside the test above on purpose: an item without a label still uses up its bits.
    nPosition += nAdvance;
  }
  return nLines;
}

// Moves the first group from Source to Out: "(A,B) (C) Text" gives "A,B" and leaves "(C) Text".
// Without an opener both stay as they were. Out is written before Source is cut, so they must be
// different strings.
bool ExtractBracketGroup(AString& Out, AString& Source, char cOpen, char cClose) {
  int nOpen = -1;
  for (int n = 0; n < Source.nLength; n++) {
    if (Source.pText[n] == '\\') {
      n++;
      continue;
    }
    if (Source.pText[n] == cOpen) {
      nOpen = n;
      break;
    }
  }
  if (nOpen < 0) {
    return false;
  }
  const int nAfter = ScanPart(Source, cClose, nOpen + 1, 1);
  // An unclosed group takes the rest of the text and leaves only what stood before its opener.
  const int nInsideEnd = nAfter < 0 ? Source.nLength : nAfter - 1;
  const int nRestStart = nAfter < 0 ? Source.nLength : nAfter;
  Out = Source.Mid(nOpen + 1, nInsideEnd - nOpen - 1).Trim();
  Source = (Source.Left(nOpen) + Source.Mid(nRestStart)).Trim();
  return true;
}

// nStart lies inside the part, after its opener. The answer is the position after the closer, or
// the text's length when the part stays open.
int ScanQuotedToken(const AString& Text, char cClose, int nStart) {
  if (nStart < 0) {
    nStart = 0;
  }
  const int nAfter = ScanPart(Text, cClose, nStart, 1);
  return nAfter < 0 ? Text.nLength : nAfter;
}

void ItemValueText(const AString& Label, uint32_t nValue, AString& Out) {
  // A label of one piece is shown whole, whatever the value.
  if (Label.FindChar(';') < 0) {
    Out = Label;
    return;
  }
  uint32_t nPiece = 0;
  int nStart = 0;
  for (;;) {
    int nEnd = Label.FindChar(';', nStart);
    if (nEnd < 0 || nEnd >= Label.nLength) {
      nEnd = Label.nLength;
    }
    if (nPiece == nValue) {
      Out = Label.Mid(nStart, nEnd - nStart);
      // An empty piece, like a value beyond the last piece, gives a single blank, so the caller
      // can tell it from an empty text.
      if (Out.nLength == 0) {
        Out = " ";
      }
      return;
    }
    if (nEnd >= Label.nLength) {
      break;
    }
    nStart = nEnd + 1;
    nPiece++;
  }
  Out = " ";
}

uint32_t ExtractBitField(uint8_t nByte, uint8_t nBitField) {
  const uint32_t nShift = nBitField & 0x0Fu;
  const uint32_t nWidth = nBitField >> 4;
  // Byte 0x58 with field 0x23 is shifted to 11 and masked with 3, giving 3. Width 0 makes the mask
  // 0 and the result 0.
  return (static_cast<uint32_t>(nByte) >> nShift) & ((1u << nWidth) - 1u);
}

bool DecodeItem(const DeviceTypeItem* pItems, uint32_t nCount, uint32_t nItem, uint8_t nByte,
                AString* pText, uint32_t* pFieldValue, uint32_t* pWidth, uint32_t* pItemValue,
                uint8_t* pCode) {
  if (pItems == nullptr || nItem >= nCount || nItem >= ItemList::MaxItems) {
    return false;
  }
  const DeviceTypeItem& Item = pItems[nItem];
  // Slots without a label answer false and leave the outputs untouched, so a caller going through
  // 0 to nCount - 1 must expect gaps.
  if (Item.label.nLength == 0) {
    return false;
  }
  const uint32_t nField = ExtractBitField(nByte, Item.nBitField);
  if (pText != nullptr) {
    ItemValueText(Item.label, nField, *pText);
  }
  if (pFieldValue != nullptr) {
    *pFieldValue = nField;
  }
  if (pWidth != nullptr) {
    *pWidth = Item.GetWidth();
  }
  if (pItemValue != nullptr) {
    *pItemValue = Item.nValue;
  }
  if (pCode != nullptr) {
    *pCode = Item.nCode;
  }
  return true;
}
