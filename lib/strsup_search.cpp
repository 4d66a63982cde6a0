/*
 * Implements the growing text buffer behind the string edits, together with the search, cutting
 * and editing methods of AString. Searches measure the wanted text with Measure, pull the start
 * position into range with Clamp and compare with EqualAt, so a null text counts as empty and wild
 * positions are tolerated. Edits collect their pieces in an ATextBuilder and hand them over in
 * Finish. Because the old text is replaced only at that last step, an edit can read from the very
 * string it is changing. A failure in the builder is remembered, so a run of Put calls needs no
 * checks between them.
 */
#include "lib/strsup.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "lib/TextBuild.h"
#include "lib/misc.h"

// ---- ATextBuilder ------------------------------------------------------------------------

ATextBuilder::ATextBuilder(size_t nReserve) {
  if (nReserve)
    Reserve(nReserve);
}

ATextBuilder::~ATextBuilder() {
  delete[] pBuffer;
}

// Makes room for nWanted characters plus a NUL. Capacity starts at 16 and doubles, so asking an
// empty builder for 40 gives 64. On failure the old block and its text stay in place, but bFailed
// stays set and later Put calls do nothing.
bool ATextBuilder::Reserve(size_t nWanted) {
  if (nWanted <= nCapacity)
    return true;
  if (nWanted > nMaxLength) {
    bFailed = true;
    return false;
  }
  size_t nNew = nCapacity < 16 ? 16 : nCapacity;
  // Testing against half the limit before doubling keeps nNew from passing nMaxLength or wrapping
  // round.
  while (nNew < nWanted)
    nNew = nNew > nMaxLength / 2 ? nMaxLength : nNew * 2;
  char* pNew = new (std::nothrow) char[nNew + 1];
  if (!pNew) {
    // A doubled block may be too much where the exact size is not.
    nNew = nWanted;
    pNew = new (std::nothrow) char[nNew + 1];
  }
  if (!pNew) {
    bFailed = true;
    return false;
  }
  if (nUsed)
    std::memcpy(pNew, pBuffer, nUsed);
  delete[] pBuffer;
  pBuffer = pNew;
  nCapacity = nNew;
  return true;
}

void ATextBuilder::Put(const char* pText, size_t nCount) {
  if (bFailed || !pText || !nCount)
    return;
  // Compared by subtraction, since nUsed + nCount could wrap; nUsed never exceeds nMaxLength.
  if (nCount > nMaxLength - nUsed) {
    bFailed = true;
    return;
  }
  if (!Reserve(nUsed + nCount))
    return;
  std::memcpy(pBuffer + nUsed, pText, nCount);
  nUsed += nCount;
}

// Target is not touched when an earlier step failed, so callers that pass their own string keep
// its old text in that case.
bool ATextBuilder::Finish(AString& Target) {
  if (bFailed) {
    DebugPrint("Failed to allocate string memory for '%.*s'\n", int(nUsed < 4096 ? nUsed : 4096),
               pBuffer ? pBuffer : "");
    return false;
  }
  // Nothing may have been reserved yet, so this must come before the write through pBuffer.
  if (!nUsed) {
    Target.Clear();
    return true;
  }
  pBuffer[nUsed] = '\0';
  // A string's array is exactly its length + 1: hand the block over only when
  // it has that size, else copy it into one that has.
  if (nUsed != nCapacity)
    return Target.Assign(pBuffer, int(nUsed));
  Target.AdoptBuffer(pBuffer);
  // Target owns the block now; without this reset the destructor would free it a second time.
  pBuffer = nullptr;
  nCapacity = nUsed = 0;
  return true;
}

// ---- Searching ---------------------------------------------------------------------------

namespace {

int Measure(const char* pszText) {
  return pszText ? int(strnlen(pszText, size_t(INT_MAX))) : 0;
}

// The caller must make sure that nLen characters exist at pHay. An empty needle matches at any
// position, and its pointer, which may be null, is not read.
bool EqualAt(const char* pHay, const char* pszNeedle, int nLen, bool bCaseSensitive) {
  if (nLen <= 0)
    return true;
  if (bCaseSensitive)
    return std::memcmp(pHay, pszNeedle, size_t(nLen)) == 0;
  for (int i = 0; i < nLen; i++) {
    if (AsciiToLower(pHay[i]) != AsciiToLower(pszNeedle[i]))
      return false;
  }
  return true;
}

int Clamp(int n, int nLow, int nHigh) {
  return n < nLow ? nLow : (n > nHigh ? nHigh : n);
}

} // namespace

// Shared by the forward searches: a match must fit wholly inside the text, so
// the last position tried is length - n (the length itself for the empty text).
static int FindForward(const AString& S, const char* pszText, int nStart, bool bCase) {
  // An empty text is found at the clamped start itself, which may be the string's length.
  int n = Measure(pszText);
  if (n > S.nLength)
    return -1;
  for (int i = Clamp(nStart, 0, S.nLength); i <= S.nLength - n; i++) {
    if (EqualAt(S.pText + i, pszText, n, bCase))
      return i;
  }
  return -1;
}

// nStart is the highest position where a match may begin, and the match may run past it: 'ab' in
// 'abab' is found at 0 from start 1, and at 2 from start 99.
static int FindBackward(const AString& S, const char* pszText, int nStart, bool bCase) {
  int n = Measure(pszText);
  // Needed before the loop: with a negative upper bound, Clamp would still turn a negative start
  // into 0, and EqualAt would read beyond the text.
  if (n > S.nLength)
    return -1;
  for (int i = Clamp(nStart, 0, S.nLength - n); i >= 0; i--) {
    if (EqualAt(S.pText + i, pszText, n, bCase))
      return i;
  }
  return -1;
}

int AString::Find(const char* pszText, int nStart) const {
  return FindForward(*this, pszText, nStart, true);
}

// Passes the bare pointer, so Text counts only up to its first NUL, whatever its nLength says.
int AString::Find(const AString& Text, int nStart) const {
  return FindForward(*this, Text.pText, nStart, true);
}

int AString::FindNoCase(const char* pszText, int nStart) const {
  return FindForward(*this, pszText, nStart, false);
}

int AString::FindNoCase(const AString& Text, int nStart) const {
  return FindForward(*this, Text.pText, nStart, false);
}

int AString::FindReverse(const char* pszText, int nStart) const {
  return FindBackward(*this, pszText, nStart, true);
}

int AString::FindReverse(const AString& Text, int nStart) const {
  return FindBackward(*this, Text.pText, nStart, true);
}

int AString::FindReverseNoCase(const char* pszText, int nStart) const {
  return FindBackward(*this, pszText, nStart, false);
}

int AString::FindReverseNoCase(const AString& Text, int nStart) const {
  return FindBackward(*this, Text.pText, nStart, false);
}

// Tries each start position from nFrom to nTo, both included, walking backwards when nFrom is the
// larger. A negative or too large nLen means the whole of pszText.
int AString::FindInRange(const char* pszText, int nLen, int nFrom, int nTo,
                         bool bCaseSensitive) const {
  int nTextLength = Measure(pszText);
  if (nLen < 0 || nLen > nTextLength)
    nLen = nTextLength;
  if (nLen > nLength)
    return -1;
  nFrom = Clamp(nFrom, 0, nLength);
  nTo = Clamp(nTo, 0, nLength);
  int nStep = nFrom < nTo ? 1 : -1;
  for (int i = nFrom;; i += nStep) {
    // Positions too close to the end for the whole text never match.
    if (i <= nLength - nLen && EqualAt(pText + i, pszText, nLen, bCaseSensitive))
      return i;
    // Tested after the comparison so that nTo itself is tried, and a range of one position ends
    // after one try.
    if (i == nTo)
      return -1;
  }
}

int AString::FindChar(char c, int nStart) const {
  for (int i = Clamp(nStart, 0, nLength); i < nLength; i++) {
    if (pText[i] == c)
      return i;
  }
  return -1;
}

int AString::FindCharReverse(char c, int nStart) const {
  // Position length holds the terminating NUL, which a search for NUL finds.
  for (int i = Clamp(nStart, 0, nLength); i >= 0; i--) {
    if (pText[i] == c)
      return i;
  }
  return -1;
}

// Returns the start of the next match, or the string's length when there is none. A position
// already at or past the end comes back unchanged.
int AString::SkipTo(int nPos, const char* pszText) const {
  if (nPos < 0)
    nPos = 0;
  if (nPos >= nLength)
    return nPos;
  int n = Measure(pszText);
  for (int i = nPos; i < nLength && i <= nLength - n; i++) {
    if (EqualAt(pText + i, pszText, n, true))
      return i;
  }
  return nLength;
}

// Returns the position just after the nearest match that ends at or before nPos: with ',' in
// 'a,b,c', position 3 gives 2 and position 4 stays 4.
int AString::SkipBackTo(int nPos, const char* pszText) const {
  int n = Measure(pszText);
  if (nPos > nLength)
    nPos = nLength;
  if (nPos < n)
    return nPos;
  for (int p = nPos; p >= n; p--) {
    if (EqualAt(pText + p - n, pszText, n, true))
      return p;
  }
  return n - 1;
}

int AString::CountNoCase(const char* pszText) const {
  int n = Measure(pszText);
  // An empty text would match without moving p forward, and the loop would not end.
  if (!n)
    return 0;
  int nCount = 0;
  for (int p = 0; nLength - p >= n;) {
    int m = FindNoCase(pszText, p);
    if (m < 0)
      break;
    nCount++;
    // Continuing behind the match counts without overlap: 'aa' occurs twice in 'aaaa'.
    p = m + n;
  }
  return nCount;
}

// ---- Substrings and shortened forms ------------------------------------------------------

AString AString::NextToken(const char* pszDelimiters, int* pPos) const {
  int nLocal = 0;
  if (!pPos)
    pPos = &nLocal;
  if (!pszDelimiters)
    pszDelimiters = "";
  // strchr also finds the terminator, so a NUL inside the text acts as a delimiter too.
  auto IsDelimiter = [&](char c) { return std::strchr(pszDelimiters, c) != nullptr; };

  int p = Clamp(*pPos, 0, nLength);
  while (p < nLength && IsDelimiter(pText[p]))
    p++;
  // Leading delimiters are skipped as a run, so an empty token is returned only when the text is
  // used up. The position passed back rests on the delimiter after the token, ready for the next
  // call.
  int nStart = p;
  while (p < nLength && !IsDelimiter(pText[p]))
    p++;
  *pPos = p;
  return AString(pText + nStart, p - nStart);
}

// Peels matching pairs of the same character from both ends while it occurs in pszChars. The
// middle character of an odd length is kept: three quotes leave one.
AString AString::StripEnclosing(const char* pszChars) const {
  int n = nLength;
  if (n <= 1 || !pszChars)
    return *this;
  int k = 0;
  for (;;) {
    char c = pText[k];
    if (c != pText[n - 1 - k] || !std::strchr(pszChars, c))
      break;
    k++;
    if (k >= n - 1 - k)
      break;
  }
  return Mid(k, n - 2 * k);
}

AString AString::DeBracket() const {
  int n = nLength;
  int k = 0;
  if (n >= 2 && pText[0] == '(' && pText[n - 1] == ')') {
    k = 1;
    while (k < n / 2 && pText[k] == '(' && pText[n - 1 - k] == ')')
      k++;
  }
  if (k < n - k) {
    // The outer layers peeled above may belong to inner parts: '(a)(b)'.  The
    // lowest depth met inside says how many of them really enclose the text.
    int nDepth = k, nMin = k;
    // For '((a)(b))' two layers are peeled, leaving 'a)(b'. Depth goes 2, 1, 2, so the lowest is 1
    // and one layer is removed, giving '(a)(b)'.
    int nEnd = n - k;
    for (int i = k; i < nEnd; i++) {
      char c = pText[i];
      // A backslash hides the next character, so an escaped bracket does not change the depth.
      if (c == '\\' && i + 1 < nEnd)
        i++;
      else if (c == '(')
        nDepth++;
      else if (c == ')')
        nDepth--;
      if (nDepth < nMin)
        nMin = nDepth;
    }
    // More brackets close than were opened, so no layer can be said to enclose the text.
    if (nMin < 0)
      return *this;
    k = nMin;
  }
  return Mid(k, n - 2 * k);
}

// The dots count towards n: 'abcdefgh' cut to 6 becomes 'abc...'.
AString AString::Truncate(int n) const {
  if (n >= nLength)
    return *this;
  if (n > 3)
    return Left(n - 3) + "...";
  if (n == 3)
    return AString("...");
  if (n == 2)
    return AString("..");
  return AString(".");
}

AString AString::Repeat(int nCount) const {
  AString Result;
  if (nCount <= 0 || !nLength)
    return Result;
  // The product is formed in size_t: count x length may be far beyond an int.
  size_t nTotal = size_t(nCount) * size_t(nLength);
  // Leaves room for the NUL within an int; a larger result is refused and comes back empty.
  if (nTotal > size_t(INT_MAX) - 1)
    return Result;
  char* pArray = new (std::nothrow) char[nTotal + 1];
  if (!pArray)
    return Result;
  for (size_t i = 0; i < nTotal; i += size_t(nLength))
    std::memcpy(pArray + i, pText, size_t(nLength));
  pArray[nTotal] = '\0';
  Result.AdoptBuffer(pArray);
  return Result;
}

// ---- Editing -----------------------------------------------------------------------------

AString AString::JoinWords(const AString& A, const AString& B) const {
  AString Result(*this);
  for (const AString* pWord : {&A, &B}) {
    if (!pWord->nLength)
      continue;
    // The first non-empty word is taken as it is, so the result gets no leading space.
    if (!Result.nLength) {
      Result = *pWord;
      continue;
    }
    char cLast = Result.pText[Result.nLength - 1];
    if (cLast != ' ' && cLast != '\t')
      Result += " ";
    Result += *pWord;
  }
  return Result;
}

AString& AString::Insert(int nPos, const char* pszText) {
  int n = Measure(pszText);
  if (!n)
    return *this;
  nPos = Clamp(nPos, 0, nLength);
  ATextBuilder Builder{size_t(nLength) + size_t(n)};
  Builder.Put(pText, size_t(nPos));
  Builder.Put(pszText, size_t(n));
  Builder.Put(pText + nPos, size_t(nLength - nPos));
  // Both the old text and pszText have been copied by now, so pszText may point into this string.
  Builder.Finish(*this);
  return *this;
}

AString& AString::Delete(int nPos, int nCount) {
  nPos = Clamp(nPos, 0, nLength);
  // Relies on nPos being clamped first: deleting 10 characters at 4 of 'abcdef' removes 2.
  nCount = Clamp(nCount, 0, nLength - nPos);
  if (!nCount)
    return *this;
  ATextBuilder Builder{size_t(nLength - nCount)};
  Builder.Put(pText, size_t(nPos));
  Builder.Put(pText + nPos + nCount, size_t(nLength - nPos - nCount));
  Builder.Finish(*this);
  return *this;
}

// Replaces matches from left to right without searching the inserted text again. Flag 1 accepts a
// match only at the start, flag 2 only at the end, and both together only one that is the whole
// text. A null replacement deletes the matches.
AString ReplaceOccurrences(const AString& Source, const char* pszFind, const char* pszReplacement,
                           unsigned nFlags, bool bCaseSensitive) {
  int n = Measure(pszFind);
  if (!n)
    return Source;
  const char* pText = Source.pText;
  int nLength = Source.nLength;
  int nReplacement = Measure(pszReplacement);
  ATextBuilder Builder{size_t(nLength)};
  int p = 0;
  while (nLength - p >= n) {
    int m = FindForward(Source, pszFind, p, bCaseSensitive);
    if (m < 0)
      break;
    bool bRejected = ((nFlags & 1) && m != 0) || ((nFlags & 2) && m != nLength - n);
    if (bRejected) {
      Builder.Put(pText + p, size_t(m + 1 - p));
      // Moves on by one character, not by n, because an acceptable match may overlap the rejected
      // one: with flag 2, 'aa' in 'aaa' is rejected at 0 and replaced at 1.
      p = m + 1;
      continue;
    }
    Builder.Put(pText + p, size_t(m - p));
    Builder.Put(pszReplacement, size_t(nReplacement));
    p = m + n;
  }
  Builder.Put(pText + p, size_t(nLength - p));
  AString Result;
  Builder.Finish(Result);
  return Result;
}

AString AString::ReplaceNoCase(const char* pszFind, const char* pszReplacement,
                               unsigned nFlags) const {
  return ReplaceOccurrences(*this, pszFind, pszReplacement, nFlags, false);
}

// Swaps the first balanced bracket pair, brackets included, for the replacement and returns what
// was inside: 'f(a(b)c)d' with 'X' becomes 'fXd' and returns 'a(b)c'. Without a complete pair the
// string is unchanged and the result is empty. cOpen and cClose must differ, as an equal character
// would only ever count as opening.
AString AString::ReplaceBracketed(char cOpen, char cClose, const char* pszReplacement) {
  int nOpen = FindChar(cOpen);
  if (nOpen < 0)
    return AString();
  int nDepth = 0;
  int nClose = -1;
  for (int i = nOpen; i < nLength; i++) {
    char c = pText[i];
    if (c == cOpen) {
      nDepth++;
    } else if (c == cClose) {
      if (nDepth == 1) {
        nClose = i;
        break;
      }
      nDepth--;
    }
  }
  if (nClose < 0)
    return AString();

  // Copied out before Finish replaces the text it comes from.
  AString Inside(pText + nOpen + 1, nClose - nOpen - 1);
  ATextBuilder Builder;
  Builder.Put(pText, size_t(nOpen));
  Builder.Put(pszReplacement, size_t(Measure(pszReplacement)));
  Builder.Put(pText + nClose + 1, size_t(nLength - nClose - 1));
  Builder.Finish(*this);
  return Inside;
}

// Maps each character of pszFrom to the one at the same place in pszTo; if a character is repeated
// in pszFrom, the last one counts. Those beyond the end of pszTo are dropped, or kept unchanged
// with bKeep: 'abc' to 'xy' turns 'cab' into 'xy' or 'cxy'.
AString& AString::MapCharacters(const char* pszFrom, const char* pszTo, bool bKeep) {
  char aMap[256];
  for (int i = 0; i < 256; i++)
    aMap[i] = char(i);
  int nTo = Measure(pszTo);
  if (pszFrom) {
    for (int i = 0; pszFrom[i]; i++)
      aMap[static_cast<unsigned char>(pszFrom[i])] = i < nTo ? pszTo[i] : '\0';
  }
  if (!nLength)
    return *this;

  ATextBuilder Builder{size_t(nLength)};
  for (int i = 0; i < nLength; i++) {
    char c = aMap[static_cast<unsigned char>(pText[i])];
    if (c)
      Builder.Put(c);
    else if (bKeep)
      // A character with no counterpart keeps its place and its value: a
      // NUL inside the text would cut it short.
      Builder.Put(pText[i]);
  }
  Builder.Finish(*this);
  return *this;
}

// Stores only pieces that a separator ends: 'a;b;c' gives 'a' and 'b' and returns 2, leaving out
// 'c'. At most nMax entries of pOut are written.
int AString::SplitTerminated(const char* pszSeparator, AString* pOut, int nMax) const {
  if (nMax <= 0 || !pOut)
    return 0;
  // pOut may hold this very string: work on a copy of the text.
  AString Source(*this);
  int n = Measure(pszSeparator);
  int p = 0;
  int nPieces = 0;
  while (nPieces < nMax) {
    int m = Source.Find(pszSeparator, p);
    if (m < 0)
      break;
    pOut[nPieces++] = Source.Mid(p, m - p);
    p = m + n;
  }
  return nPieces;
}

// Quotes each piece that a separator ends and puts a space after it, the last one included; text
// behind the final separator is left out.
AString AString::QuotePieces(const char* pszSeparator) const {
  int n = Measure(pszSeparator);
  // An empty separator would be found at p again and again, and the loop below would not end.
  if (!n)
    return AString();
  ATextBuilder Builder;
  for (int p = 0;;) {
    int m = Find(pszSeparator, p);
    if (m < 0)
      break;
    Builder.Put('\'');
    Builder.Put(pText + p, size_t(m - p));
    Builder.Put("' ", 2);
    p = m + n;
  }
  AString Result;
  Builder.Finish(Result);
  return Result;
}
