#include "lib/TextScan.h"

#include "lib/misc.h"
#include "lib/strsup.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// 0-15 for the hexadecimal digits of either case, -1 for every other byte
// (0x80-0xff included).  Built at compile time, so it is never written.
constexpr std::array<signed char, 256> MakeHexDigitTable() {
  std::array<signed char, 256> aTable{};
  for (int i = 0; i < 256; i++)
    aTable[i] = -1;
  for (int i = 0; i < 10; i++)
    aTable['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; i++) {
    aTable['a' + i] = static_cast<signed char>(10 + i);
    aTable['A' + i] = static_cast<signed char>(10 + i);
  }
  return aTable;
}

constexpr std::array<signed char, 256> g_aHexDigits = MakeHexDigitTable();

int HexDigit(char c) {
  return g_aHexDigits[static_cast<unsigned char>(c)];
}

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}

bool IsEscapeIntroducer(char c, unsigned nFlags) {
  return (c == '\\' && (nFlags & EscapeBackslash)) || (c == '\'' && (nFlags & EscapeApostrophe));
}

// The open/close stack of the bracket scanners.  The first levels live in
// the object; deeper nesting grows on the heap, so hostile input with
// thousands of openers costs memory, not stack.
class ScanStack {
public:
  ScanStack() = default;
  ScanStack(const ScanStack&) = delete;
  ScanStack& operator=(const ScanStack&) = delete;
  ~ScanStack() {
    if (pEntries != aInline)
      delete[] pEntries;
  }

  // False when the stack cannot grow: the scan then fails as unterminated.
  bool Push(char cTerminator, bool bQuote) {
    if (nCount == nCapacity && !Grow())
      return false;
    pEntries[nCount++] = Entry{cTerminator, bQuote};
    return true;
  }
  void Pop() { nCount--; }
  bool IsEmpty() const { return nCount == 0; }
  char Terminator() const { return pEntries[nCount - 1].cTerminator; }
  bool InQuote() const { return pEntries[nCount - 1].bQuote; }

private:
  struct Entry {
    char cTerminator;
    bool bQuote;
  };

  bool Grow() {
    size_t nNew = nCapacity * 2;
    Entry* pNew = new (std::nothrow) Entry[nNew];
    if (!pNew)
      return false;
    std::memcpy(pNew, pEntries, nCount * sizeof(Entry));
    if (pEntries != aInline)
      delete[] pEntries;
    pEntries = pNew;
    nCapacity = nNew;
    return true;
  }

  Entry aInline[32]{};
  Entry* pEntries{aInline};
  size_t nCount{0};
  size_t nCapacity{32};
};

// The closer of the pair whose opener is c, or NUL when c opens no complete
// pair.  Openers sit at the even indexes of the pair list.
char CloserOf(const char* pszPairs, char c) {
  if (!pszPairs || c == '\0')
    return '\0';
  for (const char* p = pszPairs; p[0] && p[1]; p += 2) {
    if (p[0] == c)
      return p[1];
  }
  return '\0';
}

// The opener of the pair whose closer is c, or NUL.
char OpenerOf(const char* pszPairs, char c) {
  if (!pszPairs || c == '\0')
    return '\0';
  for (const char* p = pszPairs; p[0] && p[1]; p += 2) {
    if (p[1] == c)
      return p[0];
  }
  return '\0';
}

bool OpensQuote(char c, unsigned nQuoteFlags) {
  return (c == '"' && (nQuoteFlags & ScanDoubleQuotes)) ||
         (c == '\'' && (nQuoteFlags & ScanSingleQuotes));
}

} // namespace

char DecodeEscapeSequence(const char* pszText, int* pPos, int nLength) {
  if (!pszText || !pPos || *pPos < 0)
    return '\0';
  int nPos = *pPos;
  // Characters at or beyond the limit read as the end of the text.
  auto At = [&](int i) { return (nLength >= 0 && i >= nLength) ? '\0' : pszText[i]; };

  char c = At(nPos);
  switch (c) {
  case '\0':
    // An introducer that ends the text: nothing to consume.
    return '\0';
  case 'n':
    *pPos = nPos + 1;
    return '\n';
  case 'r':
    *pPos = nPos + 1;
    return '\r';
  case 't':
    *pPos = nPos + 1;
    return '\t';
  case '0':
    *pPos = nPos + 1;
    return '\0';
  case 'x':
  case 'X': {
    nPos++;
    int nValue = 0;
    for (int nDigits = 0; nDigits < 2; nDigits++) {
      int nDigit = HexDigit(At(nPos));
      if (nDigit < 0)
        break;
      nValue = nValue * 16 + nDigit;
      nPos++;
    }
    *pPos = nPos;
    return static_cast<char>(nValue);
  }
  default:
    break;
  }

  if (c >= '1' && c <= '9') {
    int nValue = c - '0';
    nPos++;
    for (int nDigits = 1; nDigits < 3 && IsDecimal(At(nPos)); nDigits++)
      nValue = nValue * 10 + (At(nPos++) - '0');
    *pPos = nPos;
    return static_cast<char>(nValue & 0xff);
  }

  *pPos = nPos + 1;
  return c;
}

int FindCharSkippingEscapes(char c, int nLength, const char* pszText, unsigned nFlags) {
  if (!pszText)
    return 0;
  int i = 0;
  while (i < nLength && pszText[i]) {
    if (IsEscapeIntroducer(pszText[i], nFlags)) {
      int nPos = i + 1;
      DecodeEscapeSequence(pszText, &nPos, nLength);
      i = nPos;
      continue;
    }
    if (pszText[i] == c)
      return i;
    i++;
  }
  return i;
}

int FindOutsideQuotes(const char* pszText, const char* pszFind, int nTextLength, int nFindLength,
                      unsigned nFlags, int nStart) {
  if (!pszText || nTextLength <= 0)
    return nTextLength > 0 ? nTextLength : 0;
  if (!pszFind)
    pszFind = "";
  if (nFindLength < 0)
    nFindLength = static_cast<int>(std::strlen(pszFind));

  bool bQuoteApostrophe = (nFlags & QuoteApostrophe) && !(nFlags & EscapeApostrophe);
  char cOpenQuote = '\0';
  int nPos = nStart < 0 ? 0 : nStart;
  while (nPos < nTextLength && pszText[nPos]) {
    char c = pszText[nPos];
    if (IsEscapeIntroducer(c, nFlags)) {
      nPos++;
      DecodeEscapeSequence(pszText, &nPos, nTextLength);
      continue;
    }
    if (cOpenQuote) {
      if (c == cOpenQuote)
        cOpenQuote = '\0';
      nPos++;
      continue;
    }
    if (nFindLength <= nTextLength - nPos &&
        std::memcmp(pszText + nPos, pszFind, static_cast<size_t>(nFindLength)) == 0)
      return nPos;
    if ((c == '\'' && bQuoteApostrophe) || (c == '"' && (nFlags & QuoteDouble)))
      cOpenQuote = c;
    nPos++;
  }
  return nPos;
}

const char* ScanToTerminator(const char* p, char cTerminator, const char* pszPairs,
                             unsigned nQuoteFlags) {
  if (!p)
    return p;
  ScanStack stack;
  if (!stack.Push(cTerminator, false))
    return p;

  for (const char* q = p; *q;) {
    char c = *q;
    if (c == '\\' && q[1]) {
      q += 2;
      continue;
    }
    // The terminator test comes first: a closer that is also an opener
    // closes the part it ends.
    if (c == stack.Terminator()) {
      stack.Pop();
      if (stack.IsEmpty())
        return q + 1;
      q++;
      continue;
    }
    q++;
    if (stack.InQuote())
      continue;
    char cCloser = CloserOf(pszPairs, c);
    if (cCloser) {
      if (!stack.Push(cCloser, false))
        return p;
      continue;
    }
    if (OpensQuote(c, nQuoteFlags) && !stack.Push(c, true))
      return p;
  }
  return p;
}

const char* ScanBackToTerminator(const char* pStart, const char* pEnd, char cTerminator,
                                 const char* pszPairs, unsigned nQuoteFlags) {
  if (!pStart || !pEnd || pEnd <= pStart)
    return pEnd;
  ScanStack stack;
  if (!stack.Push(cTerminator, false))
    return pEnd;

  // Indexes, not pointers: the walk ends one step before pStart.
  for (std::ptrdiff_t i = pEnd - pStart - 1; i >= 0;) {
    char c = pStart[i];
    if (c == '\0')
      return pEnd;
    if (i > 0 && pStart[i - 1] == '\\') {
      i -= 2;
      continue;
    }
    if (c == stack.Terminator()) {
      stack.Pop();
      if (stack.IsEmpty())
        return pStart + i;
      i--;
      continue;
    }
    i--;
    if (stack.InQuote())
      continue;
    char cOpener = OpenerOf(pszPairs, c);
    if (cOpener) {
      if (!stack.Push(cOpener, false))
        return pEnd;
      continue;
    }
    if (OpensQuote(c, nQuoteFlags) && !stack.Push(c, true))
      return pEnd;
  }
  return pEnd;
}

// ---- AString members ---------------------------------------------------------------------

int AString::FindCharOutsideBrackets(char c, int nOffset, const char* pszPairs) const {
  if (nOffset < 0)
    nOffset = 0;
  if (nOffset >= nLength)
    return -1;
  size_t nPairs = pszPairs ? std::strlen(pszPairs) / 2 : 0;

  // One depth per pair, so that ')' never closes a '[' part.
  int aInline[16] = {};
  int* pDepths = aInline;
  if (nPairs > NUMBEROF(aInline)) {
    pDepths = new (std::nothrow) int[nPairs]();
    if (!pDepths)
      return -1;
  }
  int nTotal = 0;
  int nFound = -1;
  for (int i = nOffset; i < nLength; i++) {
    char ch = pText[i];
    // The test for c comes first: a bracket itself can be searched for at depth 0.
    if (nTotal == 0 && ch == c) {
      nFound = i;
      break;
    }
    size_t j = 0;
    while (j < nPairs && pszPairs[2 * j] != ch)
      j++;
    if (j < nPairs) {
      pDepths[j]++;
      nTotal++;
      continue;
    }
    // A closer without an open partner is ignored.
    for (j = 0; j < nPairs; j++) {
      if (pszPairs[2 * j + 1] == ch && pDepths[j] > 0) {
        pDepths[j]--;
        nTotal--;
        break;
      }
    }
  }
  if (pDepths != aInline)
    delete[] pDepths;
  return nFound;
}

// The bracketed part (or quoted section) that opens at nPos: the answer is the
// position after its closer.  Anything else, or a part left open, answers nPos.
int AString::SkipBracketed(int nPos, const char* pszPairs, bool bSingleQuotesToo) const {
  if (nPos < 0 || nPos >= nLength)
    return nPos;
  unsigned nQuoteFlags = ScanDoubleQuotes | (bSingleQuotesToo ? ScanSingleQuotes : 0u);
  const char* pAfter = pText + nPos + 1;
  char c = pText[nPos];
  const char* pEnd = pAfter;
  if (char cCloser = CloserOf(pszPairs, c))
    pEnd = ScanToTerminator(pAfter, cCloser, pszPairs, nQuoteFlags);
  else if (OpensQuote(c, nQuoteFlags))
    pEnd = ScanToTerminator(pAfter, c, nullptr, 0);
  return pEnd == pAfter ? nPos : int(pEnd - pText);
}

// The mirror image: the part whose closer ends just before nPos; the answer is
// the position of its opener, so that SkipBracketed leads back to nPos.
int AString::SkipBracketedBack(int nPos, const char* pszPairs, bool bSingleQuotesToo) const {
  if (nPos <= 0 || nPos > nLength)
    return nPos;
  if (nPos >= 2 && pText[nPos - 2] == '\\')
    return nPos; // an escaped closer closes nothing
  unsigned nQuoteFlags = ScanDoubleQuotes | (bSingleQuotesToo ? ScanSingleQuotes : 0u);
  const char* pCloser = pText + nPos - 1;
  char c = *pCloser;
  const char* pStart = pCloser;
  if (char cOpener = OpenerOf(pszPairs, c))
    pStart = ScanBackToTerminator(pText, pCloser, cOpener, pszPairs, nQuoteFlags);
  else if (OpensQuote(c, nQuoteFlags))
    pStart = ScanBackToTerminator(pText, pCloser, c, nullptr, 0);
  return pStart == pCloser ? nPos : int(pStart - pText);
}

int AString::NextWordStart(int nPos) const {
  int p = nPos < 0 ? 0 : (nPos > nLength ? nLength : nPos);
  while (p < nLength && !IsTextBlank(pText[p]))
    p++;
  while (p < nLength && IsTextBlank(pText[p]))
    p++;
  return p;
}

int AString::PrevWordStart(int nPos) const {
  int nLimited = nPos < 0 ? 0 : (nPos > nLength ? nLength : nPos);
  int i = nLimited - 1;
  while (i > 0 && IsTextBlank(pText[i]))
    i--;
  while (i > 0 && !IsTextBlank(pText[i]))
    i--;
  int nStart = i > 0 ? i + 1 : (nLength && IsTextBlank(pText[0]) ? 1 : 0);
  // A step back never moves forward: from the very start of " ab" the answer
  // is 0, not the 1 of the leading-blank rule.
  return nStart < nLimited ? nStart : nLimited;
}

int AString::SkipBlanks(int nPos) const {
  int p = nPos < 0 ? 0 : nPos;
  while (p < nLength && IsTextBlank(pText[p]))
    p++;
  return p < nLength ? p : nLength;
}

namespace {

// The column after the first nLen characters of pszText, in 64 bits so that a
// huge tab size cannot overflow.
int64_t ColumnAfter(const char* pszText, int nLen, int nTabSize) {
  int64_t w = 0;
  for (int i = 0; i < nLen; i++)
    w = pszText[i] == '\t' ? w + nTabSize - (w % nTabSize) : w + 1;
  return w;
}

} // namespace

int AString::TabWidth(int nTabSize, int nLen) const {
  QM_ASSERT(nTabSize > 0);
  if (nLen < 0 || nLen > nLength)
    nLen = nLength;
  int64_t w = ColumnAfter(pText, nLen, nTabSize);
  return w > INT32_MAX ? INT32_MAX : int(w);
}

AString& AString::PadToTabStop(int nTabSize, int nMultiple) {
  QM_ASSERT(nTabSize > 0 && nMultiple > 0);
  int64_t w = ColumnAfter(pText, nLength, nTabSize);
  int64_t nTarget = w + nMultiple - (w % nMultiple);
  int nTabs = 0;
  for (int64_t nColumn = w; nColumn < nTarget; nTabs++)
    nColumn += nTabSize - (nColumn % nTabSize);
  // Repeat answers the empty text when the tabs cannot be had: then nothing
  // is appended and the string is unchanged.
  Append(AString("\t").Repeat(nTabs));
  return *this;
}

char AString::PathSeparator() const {
  for (int i = nLength - 1; i >= 0; i--) {
    if (pText[i] == '/' || pText[i] == '\\')
      return pText[i];
  }
  return '/';
}

AString& AString::EnsureTrailingSeparator(char cSeparator) {
  if (!nLength)
    return *this;
  if (!cSeparator)
    cSeparator = PathSeparator();
  char cLast = pText[nLength - 1];
  if (cLast == cSeparator || cLast == '/' || cLast == '\\')
    return *this;
  char szSeparator[2] = {cSeparator, '\0'};
  Append(szSeparator);
  return *this;
}
