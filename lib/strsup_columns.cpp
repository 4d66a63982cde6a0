#include "lib/strsup.h"

#include <cstring>

#include "lib/TextBuild.h"
#include "lib/TextScan.h"

namespace {

int Measure(const char* pszText) {
  return pszText ? int(strnlen(pszText, size_t(INT_MAX))) : 0;
}

// The flags of a column scan are the four quote and escape flags; the word
// flags 16 and 32 mean nothing to it.
constexpr unsigned nColumnFlagMask =
    QuoteApostrophe | QuoteDouble | EscapeApostrophe | EscapeBackslash;

bool IsIntroducer(char c, unsigned nFlags) {
  return (c == '\\' && (nFlags & EscapeBackslash)) || (c == '\'' && (nFlags & EscapeApostrophe));
}

} // namespace

// ---- Columns -----------------------------------------------------------------------------

// The end of the column that begins at p: where the separator next matches
// outside quoted sections and escapes, or the length.  An empty separator
// never matches, so the whole text is one column and no loop can stall.
static int ColumnEnd(const AString& S, int p, const char* pszSep, int nSep, unsigned nFlags) {
  if (p >= S.nLength)
    return S.nLength;
  if (!nSep)
    return S.nLength;
  int nEnd = FindOutsideQuotes(S.pText, pszSep, S.nLength, nSep, nFlags & nColumnFlagMask, p);
  return nEnd < S.nLength ? nEnd : S.nLength;
}

int AString::CountColumns(const char* pszSep, unsigned nFlags) const {
  if (!nLength)
    return 0;
  int nSep = Measure(pszSep);
  int nCount = 0;
  for (int d = 0;;) {
    nCount++;
    d = ColumnEnd(*this, d, pszSep, nSep, nFlags);
    if (d >= nLength)
      break;
    // A separator that ends the text opens no further column.
    d += nSep;
    if (d >= nLength)
      break;
  }
  return nCount;
}

int AString::ColumnStart(int n, const char* pszSep, unsigned nFlags) const {
  if (n <= 0 || !nLength)
    return 0;
  int nSep = Measure(pszSep);
  int d = 0;
  for (int i = 0; i < n && d < nLength; i++) {
    d = ColumnEnd(*this, d, pszSep, nSep, nFlags);
    if (d < nLength)
      d += nSep;
  }
  return d < nLength ? d : nLength;
}

AString AString::Column(int n, const char* pszSep, unsigned nFlags) const {
  int s = ColumnStart(n < 0 ? 0 : n, pszSep, nFlags);
  if (s >= nLength)
    return AString();
  int e = ColumnEnd(*this, s, pszSep, Measure(pszSep), nFlags);
  return Mid(s, e - s);
}

AString AString::ExtractColumn(int n, const char* pszSep, unsigned nFlags) {
  if (n < 0)
    n = 0;
  int nSep = Measure(pszSep);
  int s = ColumnStart(n, pszSep, nFlags);
  if (n > 0 && s >= nLength)
    return AString();
  int e = ColumnEnd(*this, s, pszSep, nSep, nFlags);
  AString Result = Mid(s, e - s);
  // The column's own separator goes with it; the last column has none, and
  // the separator before it stays.
  int nResume = e < nLength ? e + nSep : nLength;
  ATextBuilder Builder{size_t(nLength - (nResume - s))};
  Builder.Put(pText, size_t(s));
  Builder.Put(pText + nResume, size_t(nLength - nResume));
  Builder.Finish(*this);
  return Result;
}

void AString::InsertColumn(int n, const AString& Value, const char* pszSep, unsigned nFlags) {
  int nSep = Measure(pszSep);
  // Without a separator no column can be made: nothing is inserted.
  if (!nSep)
    return;
  auto EndsWithSeparator = [&]() {
    return nLength >= nSep && std::memcmp(pText + nLength - nSep, pszSep, size_t(nSep)) == 0;
  };

  int nCount = CountColumns(pszSep, nFlags);
  // Appending a separator adds a column, except the first one appended to a
  // text without a trailing separator.  Inside an unterminated quoted section
  // it never does: two appends in a row without a new column mean the target
  // cannot be reached, and those appends are taken back.
  int nStalledFrom = -1;
  while (nCount < n) {
    int nBefore = nLength;
    if (!Append(pszSep))
      return;
    int nNow = CountColumns(pszSep, nFlags);
    if (nNow > nCount) {
      nStalledFrom = -1;
    } else if (nStalledFrom < 0) {
      nStalledFrom = nBefore;
    } else {
      Assign(Left(nStalledFrom));
      break;
    }
    nCount = nNow;
  }
  if (nCount == n && !EndsWithSeparator() && !Append(pszSep))
    return;

  int nAt = ColumnStart(n, pszSep, nFlags);
  ATextBuilder Builder{size_t(nLength) + size_t(Value.nLength) + size_t(nSep)};
  Builder.Put(pText, size_t(nAt));
  Builder.Put(Value.pText, size_t(Value.nLength));
  Builder.Put(pszSep, size_t(nSep));
  Builder.Put(pText + nAt, size_t(nLength - nAt));
  Builder.Finish(*this);
}

int AString::GetField(const char* pszSep, int n, AString* pOut, int nStart) const {
  if (n < 0)
    return -1;
  int nSep = Measure(pszSep);
  int p = nStart < 0 ? 0 : (nStart > nLength ? nLength : nStart);
  int nFound = nLength;
  for (int i = 0; i <= n; i++) {
    int m = Find(pszSep, p);
    nFound = m < 0 ? nLength : m;
    if (i < n) {
      p = nFound + nSep;
      // Past the end nothing further can be found: every later field is absent.
      if (p > nLength)
        break;
    }
  }
  if (p < nFound) {
    if (pOut)
      *pOut = Mid(p, nFound - p);
    return p;
  }
  if (pOut)
    pOut->Clear();
  return -1;
}

// ---- Words -------------------------------------------------------------------------------

// The position after the quoted section whose opening cQuote is just before
// q; the length when it is not closed.  The character that opened a section
// always closes it, even when it is also an escape introducer: otherwise an
// apostrophe-quoted word under flags 1 and 4 could never end.
static int QuotedEnd(const AString& S, int q, char cQuote, unsigned nFlags) {
  while (q < S.nLength) {
    char c = S.pText[q];
    if (c == cQuote)
      return q + 1;
    if (IsIntroducer(c, nFlags)) {
      q++;
      DecodeEscapeSequence(S.pText, &q, S.nLength);
      continue;
    }
    q++;
  }
  return S.nLength;
}

int AString::WordEnd(int nPos, unsigned nFlags) const {
  if (nPos < 0)
    nPos = 0;
  if (nPos >= nLength)
    return nLength;
  char c = pText[nPos];
  if ((c == '\'' && (nFlags & QuoteApostrophe)) || (c == '"' && (nFlags & QuoteDouble)))
    return QuotedEnd(*this, nPos + 1, c, nFlags);

  int q = nPos;
  while (q < nLength && !IsTextBlank(pText[q])) {
    char ch = pText[q];
    if ((ch == '\'' && (nFlags & WordInnerApostrophe)) ||
        (ch == '"' && (nFlags & WordInnerDouble))) {
      q = QuotedEnd(*this, q + 1, ch, nFlags);
      continue;
    }
    if (IsIntroducer(ch, nFlags)) {
      q++;
      DecodeEscapeSequence(pText, &q, nLength);
      continue;
    }
    q++;
  }
  return q;
}

int AString::CountWords(unsigned nFlags) const {
  int p = SkipBlanks(0);
  int nCount = 0;
  while (p < nLength) {
    nCount++;
    p = SkipBlanks(WordEnd(p, nFlags));
  }
  return nCount;
}

int AString::WordStartByIndex(int n, unsigned nFlags) const {
  int p = SkipBlanks(0);
  for (int i = 0; i < n && p < nLength; i++)
    p = SkipBlanks(WordEnd(p, nFlags));
  return p;
}

int AString::WordEndByIndex(int n, unsigned nFlags) const {
  int p = WordStartByIndex(n, nFlags);
  return p < nLength ? WordEnd(p, nFlags) : nLength;
}

AString AString::Words(int nFirst, int nCount, unsigned nFlags) const {
  int p = WordStartByIndex(nFirst, nFlags);
  int k = CountWords(nFlags);
  if (nCount != AllWords && int64_t(nFirst) + nCount < k)
    k = int(int64_t(nFirst) + nCount);
  if (k <= 0)
    return AString();
  int e = WordEndByIndex(k - 1, nFlags);
  return p < e ? Mid(p, e - p) : AString();
}

AString AString::LastWords(int n, unsigned nFlags) const {
  int64_t nFirst = int64_t(CountWords(nFlags)) - n;
  if (nFirst > INT32_MAX)
    return AString();
  return Words(nFirst < INT32_MIN ? INT32_MIN : int(nFirst), n, nFlags);
}

int AString::WordIndexAt(int nPos, unsigned nFlags) const {
  int p = SkipBlanks(0);
  int nCount = 0;
  // Past the length the answer is the number of words: the walk ends there.
  while (p < nPos && p < nLength) {
    int e = WordEnd(p, nFlags);
    if (e >= nPos)
      break;
    nCount++;
    p = SkipBlanks(e);
  }
  return nCount;
}

void AString::SplitWords(int n, AString* pHead, AString* pTail, unsigned nFlags) const {
  AString Head, Tail;
  if (n < 1) {
    Tail = *this;
  } else {
    Head = Left(WordEndByIndex(n - 1, nFlags));
    Tail = Mid(WordStartByIndex(n, nFlags));
  }
  // Head and tail may be this very string: assign only once both are known.
  if (pHead)
    *pHead = Head;
  if (pTail)
    *pTail = Tail;
}

AString AString::ExtractWords(int nFirst, int nCount, unsigned nFlags) {
  AString Result = Words(nFirst, nCount, nFlags);
  AString Rest = Words(0, nFirst, nFlags);
  Rest += " ";
  if (nCount != AllWords) {
    int64_t nNext = int64_t(nFirst) + nCount;
    if (nNext < 0)
      nNext = 0;
    if (nNext < INT32_MAX)
      Rest += Words(int(nNext), AllWords, nFlags);
  }
  Assign(Rest);
  return Result;
}

// ---- Replace and count -------------------------------------------------------------------

AString AString::Replace(const char* pszFind, const char* pszReplacement, unsigned nFlags) const {
  return ReplaceOccurrences(*this, pszFind, pszReplacement, nFlags, true);
}

AString AString::ReplaceAll(const AString& Source, const char* pszFind,
                            const char* pszReplacement) {
  return ReplaceOccurrences(Source, pszFind, pszReplacement, 0, true);
}

int AString::Count(const char* pszFind) const {
  int n = Measure(pszFind);
  if (!n || n > nLength)
    return 0;
  int nCount = 0;
  for (int p = Find(pszFind); p >= 0; p = Find(pszFind, p + n))
    nCount++;
  return nCount;
}

void AString::SplitAt(const char* pszFind, AString* pBefore, AString* pAfter) const {
  int m = Find(pszFind);
  AString Before, After;
  if (m < 0) {
    Before = *this;
  } else {
    Before = Left(m);
    After = Mid(m + Measure(pszFind));
  }
  if (pBefore)
    *pBefore = Before;
  if (pAfter)
    *pAfter = After;
}
