#include "lib/Regex.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/DataList.h"
#include "lib/EvalNumber.h"

// The backtracking matcher, its captures and the replacement expander.
//
// The matcher works on pattern texts directly and backtracks by recursion: RegexMatchAt asks
// whether the subject from position s matches the pattern from position p to its end.
// Repetitions, choices, captures and balanced constructs build new pattern texts (the item
// repeated, an alternative followed by the rest of the pattern) and match those instead.
//
// Three limits keep hostile patterns and subjects from running away:
// - depth: a path of the search holds at most REGEX_MAX_DEPTH nested calls of RegexMatchAt.
//   Every item of a repetition and every part of a balanced construct costs at least one
//   nested call before the next one is reached, so counts above that limit can never all be
//   matched; they are cut to the limit before the expanded text is built, which keeps an
//   explicit bound such as "<4000000000>" from allocating without limit, without changing
//   what matches ("$*" as an item still ends the match at once);
// - steps: one match spends at most REGEX_MAX_STEPS calls, so patterns like "*a*a*a*a*b"
//   that would backtrack for ever on a long subject are abandoned;
// - work: one match builds and scans at most REGEX_MAX_WORK bytes of pattern text, so nested
//   repetitions cannot fill memory.
// An abandoned match reports "Pattern too complex to match\n" and answers false.

namespace {

const char kTooComplex[] = "Pattern too complex to match\n";

// Bracket counts of one path of the search: parentheses, square brackets, braces.  Each call
// of the matcher gets them by value, so every path keeps its own.
struct Counts {
  int32_t aCount[3]{0, 0, 0};
};

struct MatchState {
  const char* pszSubject{nullptr};
  int nSubjectLength{0};
  ADataList* pCaptures{nullptr};
  // Captures of this match are appended from here on; end tags that name an index below it
  // were not made by this match.
  int nFirstCapture{0};
  AString* pErrors{nullptr};
  bool bCaseSensitive{true};
  uint32_t nDepth{0};
  uint32_t nSteps{0};
  size_t nWork{0};
};

struct DepthGuard {
  explicit DepthGuard(MatchState& State) : St(State) { St.nDepth++; }
  ~DepthGuard() { St.nDepth--; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  MatchState& St;
};

inline bool Failed(const MatchState& St) {
  return St.pErrors->nLength != 0;
}

void GiveUp(MatchState& St) {
  if (!Failed(St)) {
    *St.pErrors += kTooComplex;
  }
}

// Charges pattern text built or scanned to the match; false once the budget is spent.
bool Spend(MatchState& St, size_t nBytes) {
  St.nWork += nBytes;
  if (St.nWork <= REGEX_MAX_WORK) {
    return true;
  }
  GiveUp(St);
  return false;
}

inline uint8_t Byte(char c) {
  return uint8_t(c);
}

// The subject byte at s, or 0 when there is none.
inline uint8_t CharAt(const MatchState& St, int s) {
  return (s >= 0 && s < St.nSubjectLength) ? Byte(St.pszSubject[s]) : 0;
}

inline uint8_t FoldLower(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? uint8_t(c + ('a' - 'A')) : c;
}

inline bool SameChar(const MatchState& St, uint8_t a, uint8_t b) {
  return St.bCaseSensitive ? a == b : FoldLower(a) == FoldLower(b);
}

inline bool IsUpper(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}
inline bool IsLower(uint8_t c) {
  return c >= 'a' && c <= 'z';
}
inline bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}
inline bool IsAlnum(uint8_t c) {
  return IsUpper(c) || IsLower(c) || IsDigit(c);
}
inline bool IsWordChar(uint8_t c) {
  return IsAlnum(c) || c == '-' || c == '\'';
}

inline bool IsSpaceTab(char c) {
  return c == ' ' || c == '\t';
}

void RegexCountBracket(Counts& C, uint8_t c) {
  switch (c) {
  case '(':
    C.aCount[0]++;
    break;
  case ')':
    C.aCount[0]--;
    break;
  case '[':
    C.aCount[1]++;
    break;
  case ']':
    C.aCount[1]--;
    break;
  case '{':
    C.aCount[2]++;
    break;
  case '}':
    C.aCount[2]--;
    break;
  }
}

// Index of the count kept for a closing bracket, -1 for any other byte.
int BracketKind(char c) {
  switch (c) {
  case ')':
    return 0;
  case ']':
    return 1;
  case '}':
    return 2;
  }
  return -1;
}

// The position of the ']' that closes a set whose first byte after '[' is at nPos, or of the
// NUL when there is none.
int FindSetEnd(const char* psz, int nPos) {
  int q = nPos;
  while (psz[q] != 0 && psz[q] != ']') {
    if (psz[q] == REGEX_ESCAPE) {
      q++;
      RegexReadEscape(psz, q);
      continue;
    }
    q++;
  }
  return q;
}

bool RegexMatchAt(MatchState& St, int s, const char* pszPattern, int p, Counts C);

// Whether the subject from s matches one of the alternatives (separated by 0xE1) followed by
// the rest of the pattern.  An alternative that begins with '~' is negated: when it matches,
// the whole list fails.  A list of negated alternatives only matches when none of them does.
bool RegexMatchAlternatives(MatchState& St, int s, const char* pAlternatives, int nLength,
                            const char* pszRest, const Counts& C) {
  if (Failed(St)) {
    return false;
  }
  const size_t nRest = strlen(pszRest);
  bool bAllNegated = nLength > 0;
  std::string Candidate;
  int i = 0;
  for (;;) {
    int j = i;
    while (j < nLength && pAlternatives[j] != REGEX_ALTERNATIVE) {
      j++;
    }
    if (!Spend(St, size_t(j - i) + nRest)) {
      return false;
    }
    Candidate.assign(pAlternatives + i, size_t(j - i));
    Candidate.append(pszRest, nRest);
    const bool bNegated = !Candidate.empty() && Candidate[0] == '~';
    if (!bNegated) {
      bAllNegated = false;
    }
    const int nCapturesBefore = St.pCaptures != nullptr ? St.pCaptures->Count() : 0;
    const bool bMatched = RegexMatchAt(St, s, Candidate.c_str(), bNegated ? 1 : 0, C);
    if (bNegated && St.pCaptures != nullptr) {
      // A negated alternative that matched fails this path; the captures it made belong to no
      // successful path, and keeping them would leave stale records in the caller's list.
      while (St.pCaptures->Count() > nCapturesBefore) {
        delete static_cast<RegexCapture*>(St.pCaptures->PopBack());
      }
    }
    if (bMatched) {
      return !bNegated;
    }
    if (j >= nLength || Failed(St)) {
      break;
    }
    i = j + 1;
  }
  return bAllNegated && !Failed(St);
}

// '(' at p: a choice between alternatives, then the rest of the pattern.
bool MatchChoice(MatchState& St, int s, const char* pszPattern, int p, const Counts& C) {
  const int q = RegexScan(pszPattern, p + 1, ')', St.pErrors, REGEX_ESCAPE);
  if (Failed(St)) {
    return false;
  }
  if (pszPattern[q] != ')') {
    St.pErrors->AppendF("Missing closing ')' for '%c' at '%s'\n", '(', pszPattern + p);
    return false;
  }
  if (!Spend(St, size_t(q - p) * 2)) {
    return false;
  }
  const AString Prepared = RegexPrepare(AString(pszPattern + p + 1, q - p - 1), St.pErrors, 0);
  if (Failed(St)) {
    return false;
  }
  return RegexMatchAlternatives(St, s, Prepared.pText, Prepared.nLength, pszPattern + q + 1, C);
}

// '{' at p: a capture.  Its inside is matched as a choice followed by an end tag and the rest
// of the pattern; the tag records the capture's length wherever the search reaches it.  Tags
// are "}:" without a captures list, else "}$" with the capture's index in the list as 8
// hexadecimal digits and ':'.
bool MatchCapture(MatchState& St, int s, const char* pszPattern, int p, const Counts& C) {
  const int q = RegexScan(pszPattern, p + 1, '}', St.pErrors, REGEX_ESCAPE);
  if (Failed(St)) {
    return false;
  }
  if (pszPattern[q] != '}') {
    St.pErrors->AppendF("Missing '}' at '%s'\n", pszPattern + p);
    return false;
  }
  if (!Spend(St, size_t(q - p) * 2)) {
    return false;
  }

  int nInner = p + 1;
  std::string Name;
  if (pszPattern[nInner] == ':') {
    std::string Read;
    int k = nInner + 1;
    while (k < q && pszPattern[k] != ':') {
      if (pszPattern[k] == REGEX_ESCAPE) {
        k++;
        const uint8_t b = RegexReadEscape(pszPattern, k);
        if (b != 0) {
          Read += char(b);
        }
        continue;
      }
      Read += pszPattern[k++];
    }
    if (k < q) {
      Name = Read;
      nInner = k + 1;
    }
  }

  const AString Prepared = RegexPrepare(AString(pszPattern + nInner, q - nInner), St.pErrors, 0);
  if (Failed(St)) {
    return false;
  }
  const char* pszAfter = pszPattern + q + 1;
  std::string Rest;
  if (St.pCaptures == nullptr) {
    Rest = "}:";
    Rest += pszAfter;
    return RegexMatchAlternatives(St, s, Prepared.pText, Prepared.nLength, Rest.c_str(), C);
  }

  RegexCapture* pCapture = new RegexCapture(AString(Name.c_str()), s, 0);
  const int nIndex = St.pCaptures->Count();
  if (St.pCaptures->Insert(pCapture, ADataList::AppendIndex) != nIndex) {
    delete pCapture;
    return false;
  }
  char szTag[16];
  snprintf(szTag, sizeof(szTag), "}$%08x:", unsigned(nIndex));
  Rest = szTag;
  Rest += pszAfter;
  if (RegexMatchAlternatives(St, s, Prepared.pText, Prepared.nLength, Rest.c_str(), C)) {
    return true;
  }
  St.pCaptures->Remove(pCapture);
  delete pCapture;
  return false;
}

// The capture that an end tag at p ('}' then '$', hexadecimal digits and ':') names, with the
// position after the tag; null when the tag is malformed or names no capture of this match.
RegexCapture* FindTagged(const MatchState& St, const char* pszPattern, int p, int& nAfter) {
  if (St.pCaptures == nullptr || pszPattern[p + 1] != '$') {
    return nullptr;
  }
  int q = p + 2;
  uint32_t nIndex = 0;
  int nDigits = 0;
  for (; nDigits < 8; nDigits++, q++) {
    const char c = pszPattern[q];
    const int nValue = (c >= '0' && c <= '9')   ? c - '0'
                       : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                       : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                : -1;
    if (nValue < 0) {
      break;
    }
    nIndex = nIndex * 16 + uint32_t(nValue);
  }
  if (nDigits == 0 || pszPattern[q] != ':') {
    return nullptr;
  }
  if (nIndex < uint32_t(St.nFirstCapture) || nIndex >= uint32_t(St.pCaptures->Count())) {
    return nullptr;
  }
  nAfter = q + 1;
  return static_cast<RegexCapture*>((*St.pCaptures)[nIndex]);
}

// '}' at p: an end tag.  In a plain pattern a '}' that no capture put there is a stray
// closing brace: the match fails with a message.
bool MatchCaptureEnd(MatchState& St, int s, const char* pszPattern, int p, const Counts& C) {
  if (pszPattern[p + 1] == ':') {
    return RegexMatchAt(St, s, pszPattern, p + 2, C);
  }
  int nAfter = 0;
  RegexCapture* pCapture = FindTagged(St, pszPattern, p, nAfter);
  if (pCapture == nullptr || pCapture->nStart > s) {
    St.pErrors->AppendF("Too many '%c's at '%s'\n", '}', pszPattern + p);
    return false;
  }
  pCapture->nLength = s - pCapture->nStart;
  return RegexMatchAt(St, s, pszPattern, nAfter, C);
}

// Appends nCount copies of the nItem bytes at pItem, doubling what is already written so that
// a one-byte item repeated 2000 times costs a dozen copies, not 2000.  nReserve more bytes are
// reserved for what the caller appends next.
void AppendRepeated(std::string& Out, const char* pItem, size_t nItem, size_t nCount,
                    size_t nReserve) {
  Out.reserve(Out.size() + nItem * nCount + nReserve);
  if (nItem == 0 || nCount == 0) {
    return;
  }
  const size_t nFrom = Out.size();
  Out.append(pItem, nItem);
  size_t nDone = nItem;
  const size_t nTotal = nItem * nCount;
  while (nDone < nTotal) {
    const size_t nMore = nDone < nTotal - nDone ? nDone : nTotal - nDone;
    Out.append(Out, nFrom, nMore);
    nDone += nMore;
  }
}

// One bound of a '<' count at q: '*', a number literal, or nothing.
enum class BoundKind { Absent, Star, Number };

BoundKind ReadBound(const char* pszPattern, int& q, uint64_t& nValue) {
  while (IsSpaceTab(pszPattern[q])) {
    q++;
  }
  nValue = 0;
  BoundKind Kind = BoundKind::Absent;
  if (pszPattern[q] == '*') {
    q++;
    Kind = BoundKind::Star;
  } else {
    AValue Value;
    const char* pEnd = Value.Parse(pszPattern + q, false, nullptr, nullptr);
    if (Value.nKind != AValue::kindNone) {
      nValue = Value.GetUInt64();
      q = int(pEnd - pszPattern);
      Kind = BoundKind::Number;
    }
  }
  while (IsSpaceTab(pszPattern[q])) {
    q++;
  }
  return Kind;
}

// The position after the repetition item at q.
int ItemEnd(const char* pszPattern, int q) {
  switch (pszPattern[q]) {
  case 0:
    return q;
  case '$':
    return RegexScanDollar(pszPattern, q + 1, nullptr);
  case '(':
  case '{': {
    const char cCloser = pszPattern[q] == '(' ? ')' : '}';
    const int e = RegexScan(pszPattern, q + 1, cCloser, nullptr, REGEX_ESCAPE);
    return pszPattern[e] == cCloser ? e + 1 : e;
  }
  case '[': {
    const int e = FindSetEnd(pszPattern, q + 1);
    return pszPattern[e] == ']' ? e + 1 : e;
  }
  case REGEX_ESCAPE: {
    int e = q + 1;
    RegexReadEscape(pszPattern, e);
    return e;
  }
  }
  return q + 1;
}

// '#', '@' or '<' at p: a repetition.  The item is written out m times and the search starts
// (m - k) items in, for k from n up to m (or down, with '*').
bool MatchRepeat(MatchState& St, int s, const char* pszPattern, int p, const Counts& C) {
  uint64_t n = 0;
  uint64_t m = 0;
  bool bLowerStar = false;
  bool bUpperOpen = true; // unbounded or '*'
  int q = p + 1;
  if (pszPattern[p] == '@') {
    n = 1;
  } else if (pszPattern[p] == '<') {
    const BoundKind Lower = ReadBound(pszPattern, q, n);
    bLowerStar = Lower == BoundKind::Star;
    BoundKind Upper = BoundKind::Absent;
    if (pszPattern[q] == ':' || pszPattern[q] == '-' || pszPattern[q] == ',') {
      q++;
      Upper = ReadBound(pszPattern, q, m);
      bUpperOpen = Upper != BoundKind::Number;
    }
    if (pszPattern[q] != '>') {
      St.pErrors->AppendF("Missing '>' after range specified at '%s'\n", pszPattern + q);
      return false;
    }
    q++;
    if (Lower == BoundKind::Number && Upper == BoundKind::Number && n > m) {
      const uint64_t t = n;
      n = m;
      m = t;
    }
  }
  if (Failed(St)) {
    return false;
  }
  const bool bGreedy = pszPattern[q] == '*';
  if (bGreedy) {
    q++;
  }
  const int e = ItemEnd(pszPattern, q);
  const size_t nItem = size_t(e - q);

  const uint64_t r = uint64_t(St.nSubjectLength - s);
  if (bLowerStar) {
    n = r;
  }
  if (bUpperOpen) {
    m = n > r ? n : r;
  }
  if (n > REGEX_MAX_DEPTH) {
    n = REGEX_MAX_DEPTH;
  }
  if (m > REGEX_MAX_DEPTH) {
    m = REGEX_MAX_DEPTH;
  }
  if (n > m) {
    return false;
  }
  if (nItem == 0) {
    m = n; // every count gives the same text: one try is enough
  }

  const char* pszAfter = pszPattern + e;
  const size_t nAfter = strlen(pszAfter);
  if (!Spend(St, size_t(m) * nItem + nAfter)) {
    return false;
  }
  std::string Expanded;
  AppendRepeated(Expanded, pszPattern + q, nItem, size_t(m), nAfter);
  Expanded.append(pszAfter, nAfter);

  for (uint64_t i = 0; i <= m - n; i++) {
    const uint64_t k = bGreedy ? m - i : n + i;
    if (RegexMatchAt(St, s, Expanded.c_str(), int((m - k) * nItem), C)) {
      return true;
    }
    if (Failed(St)) {
      return false;
    }
  }
  return false;
}

// '&' at p: open k times, centre, close k times, for k from 1 up (or down, with '&*').
bool MatchBalanced(MatchState& St, int s, const char* pszPattern, int p, const Counts& C) {
  static const char* const apszPart[3] = {"opening", "centre", "closing"};
  int q = p + 1;
  const bool bGreedy = pszPattern[q] == '*';
  if (bGreedy) {
    q++;
  }
  int aStart[3];
  int aLength[3];
  for (int i = 0; i < 3; i++) {
    const int e = RegexScan(pszPattern, q, ':', St.pErrors, REGEX_ESCAPE);
    if (Failed(St)) {
      return false;
    }
    if (pszPattern[e] != ':') {
      St.pErrors->AppendF("Missing terminating ':' for %s pattern for '&' at '%s'\n", apszPart[i],
                          pszPattern + q);
      return false;
    }
    aStart[i] = q;
    aLength[i] = e - q;
    q = e + 1;
  }
  const char* pszRest = pszPattern + q;
  const size_t nRest = strlen(pszRest);
  if (!Spend(St, size_t(q - p) + nRest)) {
    return false;
  }

  uint64_t K = (uint64_t(St.nSubjectLength - s) + 1) / 2;
  if (K == 0) {
    return false;
  }
  if (K > REGEX_MAX_DEPTH) {
    K = REGEX_MAX_DEPTH;
  }
  if (aLength[0] == 0 && aLength[2] == 0) {
    K = 1; // every count gives the same text
  }
  std::string Expanded;
  for (uint64_t i = 0; i < K; i++) {
    const uint64_t k = bGreedy ? K - i : i + 1;
    const size_t nSize = size_t(k) * size_t(aLength[0] + aLength[2]) + size_t(aLength[1]) + nRest;
    if (!Spend(St, nSize)) {
      return false;
    }
    Expanded.clear();
    AppendRepeated(Expanded, pszPattern + aStart[0], size_t(aLength[0]), size_t(k), nSize);
    Expanded.append(pszPattern + aStart[1], size_t(aLength[1]));
    AppendRepeated(Expanded, pszPattern + aStart[2], size_t(aLength[2]), size_t(k), 0);
    Expanded.append(pszRest, nRest);
    if (RegexMatchAt(St, s, Expanded.c_str(), 0, C)) {
      return true;
    }
    if (Failed(St)) {
      return false;
    }
  }
  return false;
}

// Whether c is of the named class X; s is its position (for the word-boundary classes).
bool InNamedClass(const MatchState& St, int s, uint8_t c, char cClass) {
  switch (cClass) {
  case 'a':
    return IsAlnum(c);
  case 'd':
    return IsDigit(c);
  case 'w':
    return IsWordChar(c);
  case 's':
    return c == '\r' || c == '\n' || c == '\t' || c == ' ';
  case 'p':
    return c != 0 && strchr(".,;:!?-~ '\"", c) != nullptr;
  case 'q':
    return c == '\'' || c == '"';
  case 'b':
    return IsAlnum(c) && (s == 0 || !IsWordChar(CharAt(St, s - 1)));
  case 'e':
    return (IsAlnum(c) || c == '\'') && !IsWordChar(CharAt(St, s + 1));
  }
  return false; // 'l', 'u' and letters outside the table hold no character
}

// '$' at p.
bool MatchDollar(MatchState& St, int s, const char* pszPattern, int p, Counts C) {
  const uint8_t ch = CharAt(St, s);
  switch (pszPattern[p + 1]) {
  case '*':
    return true;
  case '<':
    return s == 0 && RegexMatchAt(St, 0, pszPattern, p + 2, C);
  case '>':
    return ch == 0 && RegexMatchAt(St, s, pszPattern, p + 2, C);
  case 'c': {
    RegexCountBracket(C, ch);
    int q = p + 2;
    const bool bMinus = pszPattern[q] == '-';
    if (bMinus) {
      q++;
    }
    int64_t nWanted = 0;
    while (pszPattern[q] >= '0' && pszPattern[q] <= '9') {
      if (nWanted < (int64_t(1) << 40)) {
        nWanted = nWanted * 10 + (pszPattern[q] - '0');
      }
      q++;
    }
    const char b = pszPattern[q];
    const int nKind = BracketKind(b);
    const int64_t nHave = nKind >= 0 ? C.aCount[nKind] : 0;
    if (ch == 0 || ch != Byte(b) || nHave != (bMinus ? -nWanted : nWanted)) {
      return false;
    }
    return RegexMatchAt(St, s + 1, pszPattern, q + 1, C);
  }
  case 'r': {
    const int nKind = BracketKind(pszPattern[p + 2]);
    if (nKind < 0) {
      return RegexMatchAt(St, s, pszPattern, p + 2, C);
    }
    C.aCount[nKind] = 0;
    return RegexMatchAt(St, s, pszPattern, p + 3, C);
  }
  }
  RegexCountBracket(C, ch);
  int q = p + 1;
  const bool bInvert = pszPattern[q] == '^';
  if (bInvert) {
    q++;
  }
  const char cCase = pszPattern[q];
  if (cCase == 'u' || cCase == 'l') {
    q++;
  }
  const char cClass = pszPattern[q];
  if (cClass != 0) {
    q++;
  }
  if (ch == 0) {
    return false;
  }
  bool bIn = InNamedClass(St, s, ch, cClass);
  if (cCase == 'u') {
    bIn = bIn && !IsLower(ch);
  } else if (cCase == 'l') {
    bIn = bIn && !IsUpper(ch);
  }
  return bIn != bInvert && RegexMatchAt(St, s + 1, pszPattern, q, C);
}

// '[' at p: whether the subject byte is in the set; q becomes the position after the set.
// Kept apart from RegexMatchAt so that the table does not stay on the stack while the search
// goes deeper.
bool InSet(MatchState& St, uint8_t ch, const char* pszPattern, int p, int& q) {
  uint8_t aTable[256];
  q = p + 1;
  if (!RegexCompileClass(pszPattern, q, St.pErrors, aTable, St.bCaseSensitive)) {
    return false;
  }
  if (!Spend(St, size_t(q - p))) {
    return false;
  }
  return ch != 0 && aTable[ch] != 0;
}

bool RegexMatchAt(MatchState& St, int s, const char* pszPattern, int p, Counts C) {
  if (Failed(St)) {
    return false;
  }
  // Calls refused for depth count as steps too: loops of a repetition near the depth limit
  // would otherwise spin through them for free.
  if (++St.nSteps > REGEX_MAX_STEPS) {
    GiveUp(St);
    return false;
  }
  if (St.nDepth >= REGEX_MAX_DEPTH) {
    return false;
  }
  DepthGuard Guard(St);

  const uint8_t ch = CharAt(St, s);
  const char b = pszPattern[p];
  switch (b) {
  case 0:
    return ch == 0;
  case '*':
    // Shortest first: the rest of the pattern here, else one more character.
    if (RegexMatchAt(St, s, pszPattern, p + 1, C)) {
      return true;
    }
    RegexCountBracket(C, ch);
    return ch != 0 && RegexMatchAt(St, s + 1, pszPattern, p, C);
  case '?':
    RegexCountBracket(C, ch);
    return ch != 0 && RegexMatchAt(St, s + 1, pszPattern, p + 1, C);
  case REGEX_ESCAPE: {
    RegexCountBracket(C, ch);
    int q = p + 1;
    const uint8_t e = RegexReadEscape(pszPattern, q);
    return ch != 0 && SameChar(St, ch, e) && RegexMatchAt(St, s + 1, pszPattern, q, C);
  }
  case '[': {
    int q = 0;
    return InSet(St, ch, pszPattern, p, q) && RegexMatchAt(St, s + 1, pszPattern, q, C);
  }
  case '$':
    return MatchDollar(St, s, pszPattern, p, C);
  case '(':
    return MatchChoice(St, s, pszPattern, p, C);
  case '{':
    return MatchCapture(St, s, pszPattern, p, C);
  case '}':
    return MatchCaptureEnd(St, s, pszPattern, p, C);
  case '#':
  case '@':
  case '<':
    return MatchRepeat(St, s, pszPattern, p, C);
  case '&':
    return MatchBalanced(St, s, pszPattern, p, C);
  }
  RegexCountBracket(C, ch);
  return ch != 0 && SameChar(St, ch, Byte(b)) && RegexMatchAt(St, s + 1, pszPattern, p + 1, C);
}

void DeleteCapture(void* pItem, void*) {
  delete static_cast<RegexCapture*>(pItem);
}

// The captures of an earlier match are deleted; the list owns the new ones.
void ResetCaptures(ADataList& Captures) {
  Captures.Clear();
  Captures.SetDestructor(DeleteCapture, nullptr);
  Captures.SetAllowDuplicates(true);
}

} // namespace

bool RegexMatch(const AString& Subject, const AString& Pattern, ADataList* pCaptures,
                AString& Errors, bool bCaseSensitive) {
  if (Errors.nLength != 0) {
    return false;
  }
  MatchState St;
  St.pszSubject = Subject.pText;
  St.nSubjectLength = Subject.nLength;
  St.pCaptures = pCaptures;
  St.nFirstCapture = pCaptures != nullptr ? pCaptures->Count() : 0;
  St.pErrors = &Errors;
  St.bCaseSensitive = bCaseSensitive;
  const int nSkip = RegexIsCompiled(Pattern) ? 1 : 0;
  return RegexMatchAlternatives(St, 0, Pattern.pText + nSkip, Pattern.nLength - nSkip, "",
                                Counts());
}

bool RegexTest(const AString& Subject, const AString& Pattern, bool bCaseSensitive, char cEscape) {
  AString Errors;
  if (RegexIsCompiled(Pattern)) {
    return RegexIsMatchAll(Pattern) ||
           RegexMatch(Subject, Pattern, nullptr, Errors, bCaseSensitive);
  }
  const AString Compiled = RegexCompile(Pattern, Errors, cEscape);
  if (Errors.nLength != 0 || Compiled.nLength == 0) {
    return false;
  }
  return RegexIsMatchAll(Compiled) ||
         RegexMatch(Subject, Compiled, nullptr, Errors, bCaseSensitive);
}

bool RegexTest(const AString& Subject, const AString& Pattern) {
  return RegexTest(Subject, Pattern, true, '\'');
}

bool RegexMatchCaptures(const AString& Subject, const AString& Pattern, ADataList& Captures,
                        bool bCaseSensitive, char cEscape) {
  ResetCaptures(Captures);
  AString Errors;
  if (RegexIsCompiled(Pattern)) {
    return RegexMatch(Subject, Pattern, &Captures, Errors, bCaseSensitive);
  }
  const AString Compiled = RegexCompile(Pattern, Errors, cEscape);
  if (Errors.nLength != 0 || Compiled.nLength == 0) {
    return false;
  }
  return RegexMatch(Subject, Compiled, &Captures, Errors, bCaseSensitive);
}

bool RegexMatchCaptures(const AString& Subject, const AString& Pattern, ADataList& Captures) {
  return RegexMatchCaptures(Subject, Pattern, Captures, true, '\'');
}

// ---------------------------------------------------------------------------------------------
// Replacement

namespace {

// The subject bytes a capture covers, limited to the subject.
void AppendCaptured(AStringUpdate& Out, const AString& Subject, int nStart, int nLength) {
  if (nStart < 0 || nStart >= Subject.nLength || nLength <= 0) {
    return;
  }
  const int nAvailable = Subject.nLength - nStart;
  const int nEnd = nStart + (nLength < nAvailable ? nLength : nAvailable);
  for (int i = nStart; i < nEnd; i++) {
    Out.PutChar(Subject.pText[i]);
  }
}

// One reference at i (the byte after the escape character: a digit or 'm'); answers the
// position after it.
int RegexExpandReference(AStringUpdate& Out, const AString& Subject, const char* pszTemplate, int i,
                         const ADataList& Captures) {
  bool bFound = false;
  bool bNumbered = true;
  const char* pszName = "";
  std::string Name;
  int nStart = 0;
  int nLength = 0;
  if (pszTemplate[i] == 'm') {
    bNumbered = false;
    i++;
    while (pszTemplate[i] != 0 && pszTemplate[i] != ':') {
      if (pszTemplate[i] == '\\') {
        i++;
        const uint8_t b = RegexReadEscape(pszTemplate, i);
        if (b != 0) {
          Name += char(b);
        }
        continue;
      }
      Name += pszTemplate[i++];
    }
    if (pszTemplate[i] == ':') {
      i++;
    }
    for (int k = 0; k < Captures.Count(); k++) {
      const RegexCapture* pCapture = static_cast<const RegexCapture*>(Captures[unsigned(k)]);
      if (pCapture != nullptr && strcmp(pCapture->pText, Name.c_str()) == 0) {
        bFound = true;
        pszName = pCapture->pText;
        nStart = pCapture->nStart;
        nLength = pCapture->nLength;
        break;
      }
    }
  } else {
    uint64_t n = 0;
    while (pszTemplate[i] >= '0' && pszTemplate[i] <= '9') {
      if (n < (uint64_t(1) << 40)) {
        n = n * 10 + uint64_t(pszTemplate[i] - '0');
      }
      i++;
    }
    if (n == 0) {
      bFound = true;
      nLength = Subject.nLength;
    } else if (n <= uint64_t(Captures.Count())) {
      const RegexCapture* pCapture = static_cast<const RegexCapture*>(Captures[unsigned(n - 1)]);
      if (pCapture != nullptr) {
        bFound = true;
        pszName = pCapture->pText;
        nStart = pCapture->nStart;
        nLength = pCapture->nLength;
      }
    }
  }

  const char cSelector = pszTemplate[i];
  const bool bSelector = cSelector == 'm' || cSelector == 't' || cSelector == 'b';
  if (bSelector) {
    i++;
  }
  if (bFound) {
    const bool bName = bSelector ? cSelector != 't' : bNumbered;
    const bool bText = bSelector ? cSelector != 'm' : true;
    if (bName) {
      Out.Write(pszName);
    }
    if (bText) {
      AppendCaptured(Out, Subject, nStart, nLength);
    }
  }
  if (pszTemplate[i] == ':') {
    i++;
  }
  return i;
}

} // namespace

AString RegexExpand(const AString& Subject, const AString& Template, const ADataList& Captures,
                    char cEscape) {
  const char* psz = Template.pText;
  AString Result;
  AStringUpdate Out(&Result, AStringUpdate::nDefaultSize);
  int i = 0;
  while (psz[i] != 0) {
    const char c = psz[i];
    if (cEscape != 0 && c == cEscape) {
      const char cNext = psz[i + 1];
      if ((cNext >= '0' && cNext <= '9') || cNext == 'm') {
        i = RegexExpandReference(Out, Subject, psz, i + 1, Captures);
        continue;
      }
      if (cEscape != '\\') {
        if (cNext != 0) {
          Out.PutChar(cNext);
          i++;
        }
        i++;
        continue;
      }
    }
    if (c == '\\') {
      i++;
      const uint8_t b = RegexReadEscape(psz, i);
      if (b != 0) {
        Out.PutChar(char(b));
      }
      continue;
    }
    Out.PutChar(c);
    i++;
  }
  Out.Flush();
  return Result;
}
