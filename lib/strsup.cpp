/*
 * Stores, copies, compares, folds and cuts the 8-bit text of AString. Text enters through Assign
 * or Append, which measure the source, get an array from NewText, fill it and pass it to Install;
 * Install releases the old array and records the new pointer and length. Every constructor and
 * most operators come down to these calls. The substring and copy members build a new string and
 * leave their own unchanged. Operators and constructors cannot report a failed allocation, so
 * callers who must know use the bool forms of Assign and Append.
 */
#include "lib/strsup.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "lib/misc.h"

const int32_t AString::nTypeId = NewTypeId("AString");

// ---- ASCII case helpers ------------------------------------------------------------------

char AsciiToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char AsciiToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Bytes are compared as unsigned after folding to lower case, so bytes from 0x80 up sort after
// ASCII whatever the sign of char. Folding down also decides where punctuation falls: "a" against
// "_" gives 97 - 95 = 2, and "A" gives the same.
int AsciiCompareNoCaseN(const char* pszA, const char* pszB, size_t nMax) {
  if (!pszA)
    pszA = "";
  if (!pszB)
    pszB = "";
  for (size_t i = 0; i < nMax; i++) {
    int a = (unsigned char)AsciiToLower(pszA[i]);
    int b = (unsigned char)AsciiToLower(pszB[i]);
    if (a != b)
      return a - b;
    // Both characters are equal here, so testing one for NUL shows that both texts have ended.
    if (!a)
      return 0;
  }
  return 0;
}

int AsciiCompareNoCase(const char* pszA, const char* pszB) {
  return AsciiCompareNoCaseN(pszA, pszB, SIZE_MAX);
}

// ---- Storage -----------------------------------------------------------------------------

namespace {

// strlen limited to what an int length can hold; a longer text is refused by the callers.
size_t MeasureText(const char* pszText, int nLen, bool bClip) {
  if (nLen < 0)
    return strlen(pszText);
  // The caller guarantees nLen readable bytes; the text still ends at the first NUL.
  if (!bClip) {
    const void* pNul = memchr(pszText, 0, size_t(nLen));
    return pNul ? size_t(static_cast<const char*>(pNul) - pszText) : size_t(nLen);
  }
  return strnlen(pszText, size_t(nLen));
}

} // namespace

char* AString::NewText(size_t nLen, const char* pszFor) {
  // The limit keeps nLen + 1, with the NUL, within INT_MAX, so callers can cast the length to int
  // afterwards.
  char* pArray = nLen < size_t(INT_MAX) ? new (std::nothrow) char[nLen + 1] : nullptr;
  if (!pArray)
    DebugPrint("Failed to allocate string memory for '%.*s'\n", int(nLen < 4096 ? nLen : 4096),
               pszFor);
  return pArray;
}

void AString::Release() {
  // Ownership is told by the pointer, not the length: AdoptBuffer can leave the string owning an
  // array whose text is empty, and that array must still be deleted.
  if (pText != szEmptyText)
    delete[] pText;
  pText = szEmptyText;
  nLength = 0;
}

void AString::Install(char* pArray, int nLen) {
  Release();
  pText = pArray;
  nLength = nLen;
}

void AString::Clear() {
  Release();
}

// ---- Construction ------------------------------------------------------------------------

AString::AString(const char* pszText, int nLen) {
  // The result is dropped, so a failed allocation leaves the new string empty. The member
  // initialisers have already set the empty text, which the Release inside Assign depends on.
  Assign(pszText, nLen);
}

AString::AString(const AString* pSource, int nLen) {
  if (pSource)
    Assign(pSource->pText, nLen);
}

AString::AString(const AString& Source, int nLen) {
  Assign(Source.pText, nLen);
}

AString::AString(const AString& Source) : AListNode() {
  Assign(Source.pText, Source.nLength);
}

AString::AString(AString&& Source) noexcept : AListNode() {
  // This string starts with the shared empty text, so the swap both takes the array and leaves
  // Source valid and empty.
  std::swap(pText, Source.pText);
  std::swap(nLength, Source.nLength);
}

AString::AString(char c) {
  *this = c;
}

AString::AString(bool b) {
  *this = b;
}

AString::~AString() {
  Release();
}

bool AString::IsType(int32_t nId) const {
  return nId == nTypeId || AListNode::IsType(nId);
}

AString* AString::Duplicate() const {
  return new AString(*this);
}

// ---- Assignment --------------------------------------------------------------------------

bool AString::Assign(const char* pszText, int nLen) {
  return Assign(pszText, nLen, true);
}

// The length is measured first, so the new array fits exactly: "abc" with nLen 10 gives n = 3 and
// 4 bytes, with nLen 2 it gives "ab" in 3 bytes.
bool AString::Assign(const char* pszText, int nLen, bool bClip) {
  if (!pszText || nLen == 0 || pszText == szEmptyText) {
    Release();
    return true;
  }
  size_t n = MeasureText(pszText, nLen, bClip);
  if (n == 0) {
    Release();
    return true;
  }
  char* pArray = NewText(n, pszText);
  if (!pArray)
    return false;
  // Copy before releasing: the source may be this string's own text.
  memcpy(pArray, pszText, n);
  pArray[n] = 0;
  Install(pArray, int(n));
  return true;
}

AString& AString::Assign(const AString& Other) {
  // Skipping self-assignment only saves a copy. If memory runs out the old text stays, and the
  // returned reference does not show it.
  if (&Other != this)
    Assign(Other.pText, Other.nLength);
  return *this;
}

AString& AString::operator=(const char* pszText) {
  Assign(pszText, -1);
  return *this;
}

AString& AString::operator=(const AString& Other) {
  return Assign(Other);
}

AString& AString::operator=(AString&& Other) noexcept {
  if (&Other != this) {
    // Releasing first means the swap hands Other the empty text instead of this string's old
    // array.
    Release();
    std::swap(pText, Other.pText);
    std::swap(nLength, Other.nLength);
  }
  return *this;
}

AString& AString::operator=(char c) {
  if (!c) {
    Release();
    return *this;
  }
  char* pArray = new (std::nothrow) char[2];
  if (!pArray)
    return *this;
  pArray[0] = c;
  pArray[1] = 0;
  Install(pArray, 1);
  return *this;
}

AString& AString::operator=(bool b) {
  Assign(b ? "1" : "0", 1);
  return *this;
}

char* AString::ReleaseBuffer(int* pnLength) {
  char* pArray;
  if (pText == szEmptyText) {
    pArray = new (std::nothrow) char[1];
    if (pArray)
      pArray[0] = 0;
  } else {
    pArray = Buffer();
  }
  if (pnLength)
    *pnLength = nLength;
  // The fields are reset directly because Release would delete the array that the caller now owns.
  pText = szEmptyText;
  nLength = 0;
  return pArray;
}

void AString::AdoptBuffer(char* pBuffer) {
  // The string's own array already belongs to it; releasing it first would free it.
  if (pBuffer && pBuffer == pText)
    return;
  Release();
  if (!pBuffer)
    return;
  size_t n = strlen(pBuffer);
  pText = pBuffer;
  nLength = n < size_t(INT_MAX) ? int(n) : INT_MAX;
  if (size_t(nLength) < n)
    pBuffer[nLength] = 0;
}

// ---- Comparison --------------------------------------------------------------------------

namespace {

const char* OrEmpty(const char* pszText) {
  return pszText ? pszText : "";
}

int CommonPrefixNoCase(const char* pszA, const char* pszB) {
  int n = 0;
  // The NUL test stops two equal texts from running past their ends. "Hello" and "help" give 3.
  while (pszA[n] && pszB[n] && AsciiToLower(pszA[n]) == AsciiToLower(pszB[n]))
    n++;
  return n;
}

} // namespace

int AString::CommonPrefixLengthNoCase(const AString& Other) const {
  return CommonPrefixNoCase(pText, Other.pText);
}

int AString::CommonPrefixLengthNoCase(const char* pszText) const {
  return CommonPrefixNoCase(pText, OrEmpty(pszText));
}

int AString::ComparePrefixNoCase(const AString& Other) const {
  return ComparePrefixNoCase(Other.pText);
}

int AString::ComparePrefixNoCase(const char* pszText) const {
  pszText = OrEmpty(pszText);
  size_t nOther = strlen(pszText);
  size_t nShorter = nOther < size_t(nLength) ? nOther : size_t(nLength);
  // The other text goes first, which sets the sign. For this text "Hello" and the other "help",
  // four characters are compared and 'p' - 'l' gives 4, so the other sorts later.
  return AsciiCompareNoCaseN(pszText, pText, nShorter);
}

bool operator==(const AString& A, const AString& B) {
  // Equal lengths are checked first, so memcmp stays inside both arrays.
  return A.nLength == B.nLength && memcmp(A.pText, B.pText, size_t(A.nLength)) == 0;
}
bool operator==(const AString& A, const char* pszB) {
  return strcmp(A.pText, OrEmpty(pszB)) == 0;
}
bool operator==(const char* pszA, const AString& B) {
  return B == pszA;
}
bool operator!=(const AString& A, const AString& B) {
  return !(A == B);
}
bool operator!=(const AString& A, const char* pszB) {
  return !(A == pszB);
}
bool operator!=(const char* pszA, const AString& B) {
  return !(B == pszA);
}
bool operator<(const AString& A, const AString& B) {
  return strcmp(A.pText, B.pText) < 0;
}
bool operator<(const AString& A, const char* pszB) {
  return strcmp(A.pText, OrEmpty(pszB)) < 0;
}
bool operator<(const char* pszA, const AString& B) {
  return strcmp(OrEmpty(pszA), B.pText) < 0;
}
bool operator>(const AString& A, const AString& B) {
  return B < A;
}
bool operator<=(const AString& A, const AString& B) {
  return !(B < A);
}
bool operator>=(const AString& A, const AString& B) {
  return !(A < B);
}

// ---- Case --------------------------------------------------------------------------------

void AString::ToUpper() {
  // For an empty string this may point at the shared read-only text, but the loop then runs zero
  // times and writes nothing.
  char* p = Buffer();
  for (int i = 0; i < nLength; i++)
    p[i] = AsciiToUpper(p[i]);
}

void AString::ToLower() {
  char* p = Buffer();
  for (int i = 0; i < nLength; i++)
    p[i] = AsciiToLower(p[i]);
}

AString AString::ToUpperCopy() const {
  AString Result(*this);
  Result.ToUpper();
  return Result;
}

AString AString::ToLowerCopy() const {
  AString Result(*this);
  Result.ToLower();
  return Result;
}

void AString::MatchCase(const char* pszPattern) {
  if (!pszPattern)
    return;
  char* p = Buffer();
  for (int i = 0; i < nLength && pszPattern[i]; i++) {
    // Digits and punctuation in the pattern count as not lower-case, so they upper-case too.
    // Pattern "a1c" turns "hello" into "hElLo" with its last two characters untouched.
    bool bLower = pszPattern[i] >= 'a' && pszPattern[i] <= 'z';
    p[i] = bLower ? AsciiToLower(p[i]) : AsciiToUpper(p[i]);
  }
}

void AString::MatchCase(const AString& Pattern) {
  MatchCase(Pattern.pText);
}

AString AString::Copy() const {
  return *this;
}

AString AString::ToString() const {
  return *this;
}

// ---- Substrings --------------------------------------------------------------------------

AString AString::Left(int n) const {
  if (n <= 0)
    return AString();
  return AString(pText, n < nLength ? n : nLength);
}

AString AString::Mid(int nPos, int nLen) const {
  if (nPos < 0 || nPos >= nLength)
    return AString();
  // Limiting by what remains avoids computing nPos + nLen, which could overflow. For "abcdef",
  // nPos 4 and nLen 5, nRest is 2 and the answer is "ef".
  int nRest = nLength - nPos;
  if (nLen < 0 || nLen > nRest)
    nLen = nRest;
  return AString(pText + nPos, nLen);
}

AString AString::Right(int n) const {
  if (n <= 0 || n > nLength)
    return AString();
  return AString(pText + nLength - n, n);
}

AString AString::Trim() const {
  int nStart = 0;
  int nEnd = nLength;
  while (nStart < nEnd && (pText[nStart] == ' ' || pText[nStart] == '\t'))
    nStart++;
  // Stopping at nStart keeps an all-blank text from giving a negative length, which would mean the
  // whole text; it gives 0 and so an empty string.
  while (nEnd > nStart && (pText[nEnd - 1] == ' ' || pText[nEnd - 1] == '\t'))
    nEnd--;
  return AString(pText + nStart, nEnd - nStart);
}

// ---- Concatenation -----------------------------------------------------------------------

bool AString::Append(const char* pszText, int nLen) {
  return Append(pszText, nLen, true);
}

bool AString::Append(const char* pszText, int nLen, bool bClip) {
  if (!pszText || nLen == 0)
    return true;
  size_t n = MeasureText(pszText, nLen, bClip);
  if (n == 0)
    return true;
  // The sum is made in size_t, so two long texts cannot overflow an int before NewText checks the
  // limit.
  char* pArray = NewText(size_t(nLength) + n, pszText);
  if (!pArray)
    return false;
  // Fill the new array before releasing the old one: the source may be this string's text.
  memcpy(pArray, pText, size_t(nLength));
  memcpy(pArray + nLength, pszText, n);
  int nNew = nLength + int(n);
  pArray[nNew] = 0;
  Install(pArray, nNew);
  return true;
}

AString& AString::Append(const AString& Other) {
  Append(Other.pText, Other.nLength);
  return *this;
}

AString& AString::operator+=(const char* pszText) {
  Append(pszText, -1);
  return *this;
}

AString& AString::operator+=(const AString& Other) {
  return Append(Other);
}

AString& AString::operator+=(char c) {
  if (c)
    Append(&c, 1, false);
  return *this;
}

AString AString::operator+(const char* pszText) const {
  AString Result(*this);
  // If this append fails, the result holds just the left-hand text.
  Result.Append(pszText, -1);
  return Result;
}

AString AString::operator+(const AString& Other) const {
  AString Result(*this);
  Result.Append(Other);
  return Result;
}

AString operator+(const char* pszText, const AString& S) {
  AString Result(pszText);
  Result.Append(S);
  return Result;
}
