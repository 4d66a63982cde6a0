#include "lib/Regex.h"

#include <cstring>
#include <string>
#include <vector>

// Compiling patterns: the syntax scan with its messages, the preparation of patterns (escape
// characters and top-level alternatives) and of sets, and the two caches that keep the results
// of both.  The matcher (RegexMatch.cpp) calls the same inner operations on every attempt.

namespace {

constexpr int kCacheEntries = 20;

inline uint8_t Byte(char c) {
  return uint8_t(c);
}

inline uint8_t FoldLower(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? uint8_t(c + ('a' - 'A')) : c;
}

inline uint8_t FoldUpper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? uint8_t(c - ('a' - 'A')) : c;
}

// Value of a hexadecimal or decimal digit, 0xFF for every other byte.
struct DigitTable {
  uint8_t aValue[256];
  DigitTable() {
    memset(aValue, 0xFF, sizeof(aValue));
    for (int i = 0; i < 10; i++) {
      aValue['0' + i] = uint8_t(i);
    }
    for (int i = 0; i < 6; i++) {
      aValue['a' + i] = uint8_t(10 + i);
      aValue['A' + i] = uint8_t(10 + i);
    }
  }
};

uint8_t DigitValue(char c) {
  static const DigitTable Table;
  return Table.aValue[Byte(c)];
}

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}

bool IsClosingBracket(char c) {
  return c == ')' || c == ']' || c == '}';
}

// A message names a byte with %c; a NUL byte would end the message text there, so it is shown
// as nothing instead.
struct ByteText {
  char szText[2];
  explicit ByteText(char c) : szText{c, 0} {}
};

// ---------------------------------------------------------------------------------------------
// Caches.  Both keep 20 entries and replace the least recently used one: each use stamps the
// entry with the cache's use counter, and a miss takes the entry with the greatest age
// (counter minus stamp, unsigned), the lowest index among equals, so never-used entries (stamp
// 0) are filled first, in order.

struct PreparedEntry {
  AString Key;
  AString Prepared;
  uint32_t nStamp{0};
  bool bUsed{false};
};

struct PreparedCache {
  uint32_t nUses{0};
  PreparedEntry aEntries[kCacheEntries];
};

PreparedCache& ThePreparedCache() {
  static PreparedCache Cache;
  return Cache;
}

struct ClassEntry {
  AString Text; // the bytes after '[' up to and including ']'
  uint8_t aTable[256]{};
  uint32_t nStamp{0};
  bool bCaseSensitive{false};
  bool bUsed{false};
};

struct ClassCache {
  uint32_t nUses{0};
  ClassEntry aEntries[kCacheEntries];
};

ClassCache& TheClassCache() {
  static ClassCache Cache;
  return Cache;
}

template <typename Entry> int OldestEntry(const Entry (&aEntries)[kCacheEntries], uint32_t nUses) {
  int nOldest = 0;
  uint32_t nOldestAge = 0;
  for (int i = 0; i < kCacheEntries; i++) {
    const uint32_t nAge = nUses - aEntries[i].nStamp;
    if (i == 0 || nAge > nOldestAge) {
      nOldest = i;
      nOldestAge = nAge;
    }
  }
  return nOldest;
}

// The position of the ']' that closes a set whose first byte after '[' is at nPos (the first
// ']' that is not part of an escape sequence), or of the NUL when there is none.
int FindSetEnd(const char* pszText, int nPos, char cEscape) {
  int q = nPos;
  while (pszText[q] != 0 && pszText[q] != ']') {
    if (cEscape != 0 && pszText[q] == cEscape) {
      q++;
      RegexReadEscape(pszText, q);
      continue;
    }
    q++;
  }
  return q;
}

char CloserOf(char cOpen) {
  switch (cOpen) {
  case '(':
    return ')';
  case '<':
    return '>';
  case '{':
    return '}';
  }
  return 0;
}

// Replaces each top-level '|' by the alternative separator.  Insides of brackets, sets,
// "$" specifications and escape sequences are skipped.  False when the scan of an inside
// reported an error.
bool MarkAlternatives(std::string& Text, AString& Errors) {
  const char* psz = Text.c_str();
  int i = 0;
  while (psz[i] != 0) {
    const char c = psz[i];
    switch (c) {
    case '$':
      i = RegexScanDollar(psz, i + 1, nullptr);
      break;
    case '(':
    case '<':
    case '{': {
      const char cCloser = CloserOf(c);
      const int q = RegexScan(psz, i + 1, cCloser, &Errors, REGEX_ESCAPE);
      if (Errors.nLength != 0) {
        return false;
      }
      i = psz[q] == cCloser ? q + 1 : q;
      break;
    }
    case '[': {
      const int q = FindSetEnd(psz, i + 1, REGEX_ESCAPE);
      i = psz[q] == ']' ? q + 1 : q;
      break;
    }
    case REGEX_ESCAPE:
      i++;
      RegexReadEscape(psz, i);
      break;
    case '|':
      Text[size_t(i)] = REGEX_ALTERNATIVE; // same length: psz stays valid
      i++;
      break;
    default:
      i++;
      break;
    }
  }
  return true;
}

void EnterRange(uint8_t aTable[256], uint8_t a, uint8_t b, uint8_t nValue) {
  const uint8_t lo = a < b ? a : b;
  const uint8_t hi = a < b ? b : a;
  for (int c = lo; c <= hi; c++) {
    aTable[c] = nValue;
  }
}

void EnterMember(uint8_t aTable[256], uint8_t a, uint8_t b, uint8_t nValue, bool bCaseSensitive) {
  if (bCaseSensitive) {
    EnterRange(aTable, a, b, nValue);
    return;
  }
  EnterRange(aTable, FoldLower(a), FoldLower(b), nValue);
  EnterRange(aTable, FoldUpper(a), FoldUpper(b), nValue);
}

// Builds the table of the set at nPos (after '[') into aTable; answers the position of the
// closing ']', or -1 when the text ends first.
int BuildClass(const char* pszText, int nPos, uint8_t aTable[256], bool bCaseSensitive) {
  int q = nPos;
  uint8_t nMember = 1;
  memset(aTable, 0, 256);
  if (pszText[q] == '^') {
    memset(aTable, 1, 256);
    nMember = 0;
    q++;
  }
  while (pszText[q] != ']') {
    if (pszText[q] == 0) {
      return -1;
    }
    uint8_t a = Byte(pszText[q++]);
    if (a == Byte(REGEX_ESCAPE)) {
      a = RegexReadEscape(pszText, q);
    }
    if (pszText[q] != '-') {
      EnterMember(aTable, a, a, nMember, bCaseSensitive);
      continue;
    }
    q++;
    uint8_t b = Byte(pszText[q]);
    if (b == Byte(REGEX_ESCAPE)) {
      q++;
      b = RegexReadEscape(pszText, q);
    }
    // A plain upper endpoint is read again as the next member, so "a-c-e" chains two ranges.
    EnterMember(aTable, a, b, nMember, bCaseSensitive);
  }
  aTable[0] = 0;
  return q;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Inner operations

uint8_t RegexReadEscape(const char* pszText, int& nPos) {
  const char c = pszText[nPos];
  if (c == 0) {
    return 0;
  }
  nPos++;
  switch (c) {
  case 'n':
    return 10;
  case 'r':
    return 13;
  case 't':
    return 9;
  case 'x':
  case 'X': {
    unsigned nValue = 0;
    for (int i = 0; i < 2 && DigitValue(pszText[nPos]) < 16; i++) {
      nValue = nValue * 16 + DigitValue(pszText[nPos++]);
    }
    return uint8_t(nValue);
  }
  case '0':
    return 0;
  }
  if (c >= '1' && c <= '9') {
    unsigned nValue = unsigned(c - '0');
    for (int i = 0; i < 2 && IsDecimal(pszText[nPos]); i++) {
      nValue = nValue * 10 + unsigned(pszText[nPos++] - '0');
    }
    return uint8_t(nValue % 256);
  }
  return Byte(c);
}

int RegexScanDollar(const char* pszText, int nPos, AString* pErrors) {
  const char* pszSpec = pszText + nPos;
  switch (pszText[nPos]) {
  case '*':
  case '<':
  case '>':
    return nPos + 1;
  case 'c': {
    int q = nPos + 1;
    if (pszText[q] == '-') {
      q++;
    }
    while (IsDecimal(pszText[q])) {
      q++;
    }
    const char b = pszText[q];
    if (IsClosingBracket(b)) {
      return q + 1;
    }
    if (pErrors != nullptr) {
      pErrors->AppendF("Illegal character '%s' for bracket count check at '%s'\n",
                       ByteText(b).szText, pszSpec);
    }
    return b != 0 ? q + 1 : q;
  }
  case 'r': {
    const char b = pszText[nPos + 1];
    if (IsClosingBracket(b)) {
      return nPos + 2;
    }
    if (pErrors != nullptr) {
      pErrors->AppendF("Illegal character '%s' for bracket count reset at '%s'\n",
                       ByteText(b).szText, pszSpec);
    }
    return nPos + 1;
  }
  }
  int q = nPos;
  if (pszText[q] == '^') {
    q++;
  }
  if (pszText[q] == 'u' || pszText[q] == 'l') {
    q++;
  }
  const char cClass = pszText[q];
  if (cClass != 0 && strchr("dwlupqsbea", cClass) != nullptr) {
    return q + 1;
  }
  if (pErrors != nullptr) {
    pErrors->AppendF("Illegal character '%s' for character check at '%s'\n",
                     ByteText(cClass).szText, pszSpec);
  }
  return cClass != 0 ? q + 1 : q;
}

// The nesting is kept on an explicit stack of open brackets rather than by recursion, so a
// pattern of a million '(' cannot exhaust the native stack.  The innermost open bracket is
// the one reported when the text ends.
int RegexScan(const char* pszText, int nPos, char cTerminator, AString* pErrors, char cEscape) {
  AString Scratch;
  AString& Errors = pErrors != nullptr ? *pErrors : Scratch;
  struct Open {
    char cCloser;
    int nAt;
  };
  std::vector<Open> Stack;
  int p = nPos;
  while (Errors.nLength == 0) {
    const char c = pszText[p];
    const char cWanted = Stack.empty() ? cTerminator : Stack.back().cCloser;
    if (cWanted != 0 && c == cWanted) {
      if (Stack.empty()) {
        return p;
      }
      Stack.pop_back();
      p++;
      continue;
    }
    if (c == 0) {
      if (!Stack.empty()) {
        const Open& Top = Stack.back();
        Errors.AppendF("Missing closing '%c' for '%c' at '%s'\n", Top.cCloser, pszText[Top.nAt],
                       pszText + Top.nAt);
      }
      return p;
    }
    switch (c) {
    case '$':
      p = RegexScanDollar(pszText, p + 1, &Errors);
      continue;
    case '(':
    case '<':
    case '{':
      Stack.push_back(Open{CloserOf(c), p});
      p++;
      continue;
    case '[': {
      const int q = FindSetEnd(pszText, p + 1, cEscape);
      if (pszText[q] != ']') {
        Errors.AppendF("Missing closing ']' for '%c' at '%s'\n", '[', pszText + p);
        return q;
      }
      p = q + 1;
      continue;
    }
    case ')':
    case '>':
    case ']':
    case '}':
      if (cWanted != 0) {
        Errors.AppendF("Found '%c' when looking for a '%c' at '%s'\n", c, cWanted, pszText + p);
      } else {
        Errors.AppendF("Too many '%c's at '%s'\n", c, pszText + p);
      }
      return p;
    }
    if (cEscape != 0 && c == cEscape) {
      p++;
      RegexReadEscape(pszText, p);
      continue;
    }
    p++;
  }
  return p;
}

AString RegexPrepare(const AString& Pattern, AString* pErrors, char cEscape) {
  AString Scratch;
  AString& Errors = pErrors != nullptr ? *pErrors : Scratch;

  std::string Text(Pattern.pText, size_t(Pattern.nLength));
  if (cEscape != 0) {
    const char* psz = Text.c_str();
    int i = 0;
    while (psz[i] != 0) {
      if (psz[i] != cEscape) {
        i++;
        continue;
      }
      Text[size_t(i)] = REGEX_ESCAPE;
      i++;
      RegexReadEscape(psz, i); // the escaped byte stays as it is, even an escape character
    }
  }

  PreparedCache& Cache = ThePreparedCache();
  Cache.nUses++;
  for (PreparedEntry& Entry : Cache.aEntries) {
    if (Entry.bUsed && size_t(Entry.Key.nLength) == Text.size() &&
        memcmp(Entry.Key.pText, Text.data(), Text.size()) == 0) {
      Entry.nStamp = Cache.nUses;
      return Entry.Prepared;
    }
  }
  PreparedEntry& Entry = Cache.aEntries[OldestEntry(Cache.aEntries, Cache.nUses)];

  AString Key(Text.c_str());
  if (Text.find('|') != std::string::npos && !MarkAlternatives(Text, Errors)) {
    // Not cached, so the same text reports its error again next time.
    return AString(Text.c_str());
  }
  Entry.Key = Key;
  Entry.Prepared = AString(Text.c_str());
  Entry.nStamp = Cache.nUses;
  Entry.bUsed = true;
  return Entry.Prepared;
}

bool RegexCompileClass(const char* pszText, int& nPos, AString* pErrors, uint8_t aTable[256],
                       bool bCaseSensitive) {
  ClassCache& Cache = TheClassCache();
  Cache.nUses++;
  const char* pszClass = pszText + nPos;
  // A set built ignoring case holds both cases of each letter, so the case mode is part of
  // the key: a case-sensitive match must never reuse such a table.
  for (ClassEntry& Entry : Cache.aEntries) {
    if (Entry.bUsed && Entry.bCaseSensitive == bCaseSensitive &&
        strncmp(Entry.Text.pText, pszClass, size_t(Entry.Text.nLength)) == 0) {
      memcpy(aTable, Entry.aTable, sizeof(Entry.aTable));
      Entry.nStamp = Cache.nUses;
      nPos += Entry.Text.nLength;
      return true;
    }
  }
  ClassEntry& Entry = Cache.aEntries[OldestEntry(Cache.aEntries, Cache.nUses)];

  const int nClose = BuildClass(pszText, nPos, aTable, bCaseSensitive);
  if (nClose < 0) {
    if (pErrors != nullptr) {
      pErrors->AppendF("Unterminated class at '%s'\n", pszClass - 1);
    }
    return false;
  }
  Entry.Text = AString(pszClass, nClose + 1 - nPos);
  memcpy(Entry.aTable, aTable, sizeof(Entry.aTable));
  Entry.nStamp = Cache.nUses;
  Entry.bCaseSensitive = bCaseSensitive;
  Entry.bUsed = true;
  nPos = nClose + 1;
  return true;
}

bool RegexClassCacheHolds(const AString& ClassText, bool bCaseSensitive) {
  for (const ClassEntry& Entry : TheClassCache().aEntries) {
    if (Entry.bUsed && Entry.bCaseSensitive == bCaseSensitive && Entry.Text == ClassText) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Compiling

AString RegexCompile(const AString& Pattern, AString& Errors, char cEscape) {
  if (Errors.nLength != 0) {
    return AString();
  }
  // The marker bytes of compiled patterns would be read as markers, so a pattern holding
  // one could never match even itself.  Subjects may hold any byte.
  for (int n = 0; n < Pattern.nLength; n++) {
    const unsigned char c = static_cast<unsigned char>(Pattern.pText[n]);
    if (c >= static_cast<unsigned char>(REGEX_COMPILED) &&
        c <= static_cast<unsigned char>(REGEX_ESCAPE)) {
      Errors.AppendF("Reserved character 0x%02X at '%s'\n", unsigned(c), Pattern.pText + n);
      return AString();
    }
  }
  const int nStop = RegexScan(Pattern.pText, 0, 0, &Errors, cEscape);
  if (Errors.nLength != 0) {
    return AString();
  }
  if (nStop < Pattern.nLength) {
    Errors.AppendF("Extra characters at '%s'\n", Pattern.pText + nStop);
    return AString();
  }
  const AString Prepared = RegexPrepare(Pattern, &Errors, cEscape);
  if (Errors.nLength != 0) {
    return AString();
  }
  std::string Compiled(1, REGEX_COMPILED);
  Compiled.append(Prepared.pText, size_t(Prepared.nLength));
  return AString(Compiled.c_str());
}

AString RegexCompile(const AString& Pattern, AString& Errors) {
  return RegexCompile(Pattern, Errors, '\'');
}

AString RegexCompile(const AString& Pattern, char cEscape) {
  AString Errors;
  return RegexCompile(Pattern, Errors, cEscape);
}

AString RegexCompileFilePattern(const AString& Pattern) {
  return RegexCompile(Pattern, '\\');
}

bool RegexIsCompiled(const AString& Pattern) {
  return Pattern.nLength > 0 && Pattern.pText[0] == REGEX_COMPILED;
}

bool RegexIsNegated(const AString& Pattern) {
  return Pattern.nLength >= 2 && Pattern.pText[0] == REGEX_COMPILED && Pattern.pText[1] == '~';
}

bool RegexIsMatchAll(const AString& Pattern) {
  const char* psz = Pattern.pText;
  if (psz[0] == REGEX_COMPILED) {
    psz++;
  }
  return strcmp(psz, "*") == 0 || strcmp(psz, "#?") == 0;
}
