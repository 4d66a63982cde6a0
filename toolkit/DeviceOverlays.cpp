/*
 * Reads a text file of overlay rules and answers which picture or colour set lies over a device
 * for its current data and status bytes. ReadDeviceOverlayFile passes rule lines to ReadRuleLine,
 * which checks the words, builds a rule with its bitmap and hands it to AppendRule. The rules sit
 * in one list per device type, shared through RuleLists, and the Find functions search a type's
 * list in file order. Reading adds to the rules already held, so FreeDeviceOverlays has to come
 * first when a file is to replace them. Pointers handed out lead into the stored rules and end
 * with them.
 */
#include "toolkit/DeviceOverlays.h"

#include <cstdio>

#include "comms/DeviceTypeTable.h"
#include "lib/DataList.h"
#include "lib/EvalNumber.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/misc.h"
#include "toolkit/ImageStore.h"
#include "toolkit/ToolkitSettings.h"

namespace {

// Words of a rule line: apostrophes and double quotes quote, a backslash escapes.
constexpr unsigned RuleQuoteFlags = 11;
// Words count from 0: the type, four mask bytes, the kind, then the image name. This also serves
// as the count of number words before the kind.
constexpr int KindWord = 5;
constexpr int FirstNameWord = 6;
constexpr uint32_t LedCount = 3;

// The list holds void pointers, so the cast back to the real type is what makes delete run the
// rule's destructor.
void DeleteRule(void* pItem, void*) {
  delete static_cast<DeviceOverlayRule*>(pItem);
}

void DeleteRuleList(void* pItem, void*) {
  delete static_cast<ADataList*>(pItem);
}

// The per-type rule lists, at the index of their type; null for a type without rules.
ADataList& RuleLists() {
  // Built on first use; the destructor is set before anything can be stored.
  static ADataList Lists;
  if (Lists.GetDestructor() == nullptr)
    Lists.SetDestructor(DeleteRuleList);
  return Lists;
}

ADataList* FindRuleList(uint32_t nType) {
  return static_cast<ADataList*>(RuleLists()[nType]);
}

// Takes over pRule whatever happens: it is either stored or deleted, so the caller must not touch
// it afterwards. The type's list is made with its first rule.
void AppendRule(uint32_t nType, DeviceOverlayRule* pRule) {
  ADataList* pList = FindRuleList(nType);
  if (pList == nullptr) {
    pList = new ADataList();
    pList->SetDestructor(DeleteRule);
    if (RuleLists().Set(nType, pList, true) < 0) {
      delete pList;
      delete pRule;
      return;
    }
  }
  if (pList->Append(pRule) < 0)
    delete pRule;
}

// The first rule that fits wins, so a broad rule placed above a narrower one of the same kind and
// colour flag hides it.
const DeviceOverlayRule* FindRule(uint32_t nType, uint8_t nData, uint8_t nStatus,
                                  uint8_t nColourFlag, uint32_t nKind) {
  const ADataList* pList = FindRuleList(nType);
  if (pList == nullptr)
    return nullptr;
  for (int i = 0; i < pList->Count(); i++) {
    const auto* pRule = static_cast<const DeviceOverlayRule*>((*pList)[static_cast<unsigned>(i)]);
    if (pRule->nColourFlag == nColourFlag && pRule->nKind == nKind &&
        pRule->Matches(nData, nStatus))
      return pRule;
  }
  return nullptr;
}

// The bitmap remains part of its rule; callers must not delete it.
wxBitmap* RuleBitmap(const DeviceOverlayRule* pRule) {
  return pRule != nullptr ? const_cast<wxBitmap*>(&pRule->bitmap) : nullptr;
}

// Where a diagnostic points: the file and the line number from 1.
struct LinePlace {
  const char* pszFile;
  uint32_t nLine;
};

// A whole word read as one number literal; false when the word holds anything else.
bool ReadNumberWord(const AString& Word, int64_t& nValue) {
  int nEnd = 0;
  // The end position must be the end of the word, so "12x" is refused although it starts with a
  // number.
  const AValue Value = Word.ParseValueAt(0, &nEnd);
  if (Word.nLength == 0 || nEnd != Word.nLength || Value.nKind == AValue::kindNone)
    return false;
  nValue = Word.ToInt64();
  return true;
}

// The kind of a word beginning with "led": the LED number N and "back" at the end give N,
// without "back" N + 3.  0 when there is no number after "led" (an unknown kind), -1 for a
// number outside 1 to 3, which would otherwise name another LED's picture.
int LedKind(const AString& KindWord) {
  const int32_t nLed = KindWord.Mid(3).ToInt();
  if (nLed == 0)
    return 0;
  if (nLed < 0 || static_cast<uint32_t>(nLed) > LedCount)
    return -1;
  // Seven is the length of "led" and "back" together, so the two cannot overlap. "led2back" gives
  // 2 and "led2" gives 5.
  const bool bBack = KindWord.nLength >= 7 && KindWord.Right(4) == "back";
  return bBack ? nLed + DeviceOverlayRule::KindLedBack : nLed + DeviceOverlayRule::KindLedFront;
}

// Reads one rule line that is not a comment.  A line that cannot be read is reported and
// skipped; bResult turns false only when a rule's image cannot be loaded.
void ReadRuleLine(const AString& Text, const LinePlace& At, bool& bResult) {
  const int nWords = Text.CountWords(RuleQuoteFlags);
  // A colour rule is complete with six words; the image name that other rules need is checked
  // further down.
  if (nWords <= KindWord) {
    DebugPrint("%s:%u: an overlay rule needs a type, four mask bytes and a kind; line ignored\n",
               At.pszFile, At.nLine);
    return;
  }
  int64_t anNumbers[KindWord];
  for (int i = 0; i < KindWord; i++) {
    const AString Word = Text.Words(i, 1, RuleQuoteFlags);
    if (!ReadNumberWord(Word, anNumbers[i])) {
      DebugPrint("%s:%u: '%s' is not a number; line ignored\n", At.pszFile, At.nLine, Word.pText);
      return;
    }
  }
  const int64_t nType = anNumbers[0];
  // The range is tested before the cast, which would otherwise turn 256 into type 0.
  if (nType < 0 || nType > 255 || !DeviceTypeTable::Get(static_cast<uint8_t>(nType)).bDefined) {
    DebugPrint("%s:%u: Device type %02x is not valid!\n", At.pszFile, At.nLine,
               static_cast<unsigned>(nType));
    return;
  }
  const AString Kind = Text.Words(KindWord, 1, RuleQuoteFlags).ToLowerCopy();
  // The name is everything from word 6 on, not just one word. Colour rules make no use of it.
  AString ImageName = Text.Words(FirstNameWord, AString::AllWords, RuleQuoteFlags).DeQuotify(true);

  // From here on each early return has to delete the rule; the checks above run before anything is
  // allocated.
  auto* pRule = new DeviceOverlayRule();
  pRule->nDataMask = static_cast<uint8_t>(anNumbers[1]);
  pRule->nDataValue = static_cast<uint8_t>(anNumbers[2]);
  pRule->nStatusMask = static_cast<uint8_t>(anNumbers[3]);
  pRule->nStatusValue = static_cast<uint8_t>(anNumbers[4]);

  // A '#' here marks a colour. It cannot be confused with a comment line, where '#' is the first
  // character of the line.
  if (Kind.pText[0] == '#') {
    pRule->colour.Set(wxString(Kind.pText));
    pRule->pColourOverlaySet = pRule->colour.IsOk() ? GetColourOverlaySet(Kind) : nullptr;
    if (pRule->pColourOverlaySet == nullptr) {
      DebugPrint("%s:%u: '%s' is not a colour; line ignored\n", At.pszFile, At.nLine, Kind.pText);
      delete pRule;
      return;
    }
    pRule->nColourFlag = 1;
    pRule->nKind = DeviceOverlayRule::KindDevice;
    TintImageGrey(pRule->bitmap, *GetDeviceImage(static_cast<uint32_t>(nType), DeviceImagePlain),
                  pRule->colour);
    // Printed before AppendRule, which may delete the rule.
    DebugPrint("DeviceType %02x Overlay Colour '%s' data&%02x=%02x status&%02x=%02x\n",
               static_cast<unsigned>(nType), Kind.pText, pRule->nDataMask, pRule->nDataValue,
               pRule->nStatusMask, pRule->nStatusValue);
    AppendRule(static_cast<uint32_t>(nType), pRule);
    return;
  }

  // Kept as an int until the check for -1 is done, since a uint8_t would turn that into 255.
  int nKind = DeviceOverlayRule::KindDevice;
  if (Kind.Left(3) == "led")
    nKind = LedKind(Kind);
  if (nKind < 0) {
    DebugPrint("%s:%u: '%s' names no LED of 1 to 3; line ignored\n", At.pszFile, At.nLine,
               Kind.pText);
    delete pRule;
    return;
  }
  // An unrecognised word is only reported: the rule goes on as one for the device's picture.
  if (nKind == DeviceOverlayRule::KindDevice && Kind != "device")
    DebugPrint("%s:%u: Unrecognized overlay image type '%s' filename '%s'\n", At.pszFile, At.nLine,
               Kind.pText, ImageName.pText);
  if (ImageName.nLength == 0) {
    DebugPrint("%s:%u: the rule names no image; line ignored\n", At.pszFile, At.nLine);
    delete pRule;
    return;
  }
  pRule->nKind = static_cast<uint8_t>(nKind);
  if (!LoadImageFile(pRule->bitmap, ImageName, true)) {
    DebugPrint("%s:%u: Failed to load image '%s'\n", At.pszFile, At.nLine, ImageName.pText);
    delete pRule;
    // The caller learns of the failure at the end, while the lines after this one are still read.
    bResult = false;
    return;
  }
  DebugPrint("DeviceType %02x Overlay type %u '%s' data&%02x=%02x status&%02x=%02x\n",
             static_cast<unsigned>(nType), pRule->nKind, ImageName.pText, pRule->nDataMask,
             pRule->nDataValue, pRule->nStatusMask, pRule->nStatusValue);
  AppendRule(static_cast<uint32_t>(nType), pRule);
}

} // namespace

bool ReadDeviceOverlays() {
  const AString Path = ReadSetting(ToolkitSettings::DeviceOverlayFile);
  return ReadDeviceOverlayFile(Path);
}

// A file that cannot be opened counts as having no rules and gives true.
bool ReadDeviceOverlayFile(const AString& Path) {
  FILE* pFile = OpenRegularFileToRead(Path.pText);
  if (pFile == nullptr) {
    DebugPrint("Failed to open '%s' for reading\n", Path.pText);
    return true;
  }
  bool bResult = true;
  AString Line;
  LinePlace At{Path.pText, 0};
  uint32_t nRuleLines = 0;
  while (Line.ReadLine(pFile) >= 0) {
    At.nLine++;
    const AString Text = Line.Words(0, AString::AllWords, RuleQuoteFlags);
    if (Text.nLength == 0 || Text.pText[0] == ';' || Text.pText[0] == '#')
      continue;
    // Lines that ReadRuleLine goes on to reject count towards the limit too. Reaching it leaves
    // the result as it is and keeps the rules read so far.
    if (nRuleLines++ == MaxDeviceOverlayRules) {
      DebugPrint("%s:%u: more than %u overlay rules; the rest of the file is ignored\n", At.pszFile,
                 At.nLine, MaxDeviceOverlayRules);
      break;
    }
    ReadRuleLine(Text, At, bResult);
  }
  fclose(pFile);
  return bResult;
}

void FreeDeviceOverlays() {
  RuleLists().Clear();
}

// Only colour rules are stored with flag 1 by the reader, and they carry the colour set.
ColourOverlaySet* FindColourOverlay(uint32_t nType, uint8_t nData, uint8_t nStatus) {
  const DeviceOverlayRule* pRule =
      FindRule(nType, nData, nStatus, 1, DeviceOverlayRule::KindDevice);
  return pRule != nullptr ? pRule->pColourOverlaySet : nullptr;
}

wxBitmap* FindDeviceImageOverlay(uint32_t nType, uint8_t nData, uint8_t nStatus,
                                 uint8_t nColourFlag) {
  return RuleBitmap(FindRule(nType, nData, nStatus, nColourFlag, DeviceOverlayRule::KindDevice));
}

wxBitmap* FindLedBackOverlay(uint32_t nLed, uint32_t nType, uint8_t nData, uint8_t nStatus,
                             uint8_t nColourFlag) {
  // LEDs count from 0 here but from 1 in the file. Without this check nLed 3 would give kind 4,
  // which is the front picture of the first LED.
  if (nLed >= LedCount)
    return nullptr;
  return RuleBitmap(
      FindRule(nType, nData, nStatus, nColourFlag, nLed + 1 + DeviceOverlayRule::KindLedBack));
}

wxBitmap* FindLedOverlay(uint32_t nLed, uint32_t nType, uint8_t nData, uint8_t nStatus,
                         uint8_t nColourFlag) {
  if (nLed >= LedCount)
    return nullptr;
  return RuleBitmap(
      FindRule(nType, nData, nStatus, nColourFlag, nLed + 1 + DeviceOverlayRule::KindLedFront));
}

// The index runs over the type's rules of every kind together, in the order they were read. The
// list keeps ownership.
const DeviceOverlayRule* GetDeviceOverlayRule(uint32_t nType, uint32_t nIndex) {
  const ADataList* pList = FindRuleList(nType);
  return pList != nullptr ? static_cast<const DeviceOverlayRule*>((*pList)[nIndex]) : nullptr;
}
