// Tagged text and text conversions: element content, tags to lines, delimited text, tab
// expansion, name-case conversions, repetition, metric prefixes and prefix completion.

#include "lib/strsup.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "lib/TextBuild.h"

namespace {

const char* NonNull(const char* psz) {
  return psz != nullptr ? psz : "";
}

AString Enclose(const char* pszBefore, const char* pszName, const char* pszAfter) {
  AString s(pszBefore);
  s += NonNull(pszName);
  s += pszAfter;
  return s;
}

bool IsQuote(char c) {
  return c == '\'' || c == '"';
}

// From nPos (just inside a tag), the position after the '>' that closes the tag, or the length
// when the text ends first. Quoted sections hide their '>'; a backslash makes the character
// after it plain.
int SkipTagBody(const AString& s, int nPos, bool bBackslashOutsideQuotes) {
  const char* p = s.pText;
  const int n = s.nLength;
  char cQuote = 0;
  while (nPos < n) {
    char c = p[nPos];
    if (c == '\\' && (cQuote != 0 || bBackslashOutsideQuotes)) {
      nPos += nPos + 1 < n ? 2 : 1;
      continue;
    }
    nPos++;
    if (cQuote != 0) {
      if (c == cQuote) {
        cQuote = 0;
      }
    } else if (IsQuote(c)) {
      cQuote = c;
    } else if (c == '>') {
      break;
    }
  }
  return nPos < n ? nPos : n;
}

} // namespace

int AString::GetTag(const char* pszName, AString* pOut, int nFrom) const {
  const AString end = Enclose("</", pszName, ">");

  const AString start = Enclose("<", pszName, ">");
  int nStart = Find(start, nFrom);
  if (nStart >= 0) {
    int nContent = nStart + start.nLength;
    int nEnd = Find(end, nContent);
    if (nEnd >= 0) {
      if (pOut != nullptr) {
        *pOut = Mid(nContent, nEnd - nContent);
      }
      return nContent;
    }
  }

  // A start tag with attributes: the content begins after the '>' that closes it, and the end
  // tag is looked for only from there, so a '>' or an end tag inside a quoted attribute value
  // is never taken for the element's own.
  const AString open = Enclose("<", pszName, " ");
  nStart = Find(open, nFrom);
  int nContent = nStart >= 0 ? SkipTagBody(*this, nStart + open.nLength, false) : -1;
  int nEnd = nContent >= 0 ? Find(end, nContent) : -1;
  if (nEnd < 0) {
    if (pOut != nullptr) {
      pOut->Clear();
    }
    return -1;
  }
  if (pOut != nullptr) {
    *pOut = Mid(nContent, nEnd - nContent);
  }
  return nContent;
}

bool AString::SetTagContent(const char* pszStartText, const char* pszEndText,
                            const char* pszContent, int nFrom) {
  pszStartText = NonNull(pszStartText);
  pszEndText = NonNull(pszEndText);
  int nStart = Find(pszStartText, nFrom);
  int nEnd = nStart >= 0 ? Find(pszEndText, nStart + (int)strlen(pszStartText)) : -1;
  if (nEnd < 0) {
    AString s(*this);
    s += pszStartText;
    s += NonNull(pszContent);
    s += pszEndText;
    *this = s;
    return false;
  }
  AString s = Left(nStart + (int)strlen(pszStartText));
  s += NonNull(pszContent);
  s += Mid(nEnd);
  *this = s;
  return true;
}

bool AString::SetTag(const char* pszName, const char* pszContent, int nFrom) {
  return SetTagContent(Enclose("<", pszName, ">").pText, Enclose("</", pszName, ">").pText,
                       pszContent, nFrom);
}

AString AString::TagsToLines() const {
  AString result;
  ATextBuilder update{size_t(nLength)};
  int nRun = 0; // start of the text since the previous tag
  int nPos = 0;
  while (nPos < nLength) {
    if (pText[nPos] != '<') {
      nPos++;
      continue;
    }
    if (nPos > nRun) {
      update.Put(pText + nRun, size_t(nPos - nRun));
      update.Put('\n');
    }
    int nEnd = SkipTagBody(*this, nPos + 1, true);
    update.Put(pText + nPos, size_t(nEnd - nPos));
    update.Put('\n');
    nPos = nRun = nEnd;
  }
  if (nLength > nRun) {
    update.Put(pText + nRun, size_t(nLength - nRun));
    update.Put('\n');
  }
  update.Finish(result);
  return result;
}

int AString::FindDelimited(const char* pszStartText, const char* pszEndText, int nFrom,
                           int* pnLength) const {
  pszStartText = NonNull(pszStartText);
  int nStart = Find(pszStartText, nFrom);
  if (nStart < 0) {
    return -1;
  }
  nStart += (int)strlen(pszStartText);
  int nEnd = Find(NonNull(pszEndText), nStart);
  if (nEnd < 0) {
    return -1;
  }
  if (pnLength != nullptr) {
    *pnLength = nEnd - nStart;
  }
  return nStart;
}

int AString::GetDelimited(const char* pszStartText, const char* pszEndText, AString* pOut,
                          int nFrom, int* pnLength) const {
  int nLen = 0;
  int nStart = FindDelimited(pszStartText, pszEndText, nFrom, &nLen);
  if (nStart < 0) {
    nLen = -1;
  }
  if (pOut != nullptr) {
    *pOut = nStart >= 0 ? Mid(nStart, nLen) : AString();
  }
  if (pnLength != nullptr) {
    *pnLength = nLen;
  }
  return nStart;
}

AString AString::Delimited(const char* pszStartText, const char* pszEndText, int nFrom,
                           int* pnLength) const {
  AString s;
  GetDelimited(pszStartText, pszEndText, &s, nFrom, pnLength);
  return s;
}

AString AString::ExpandTabs(int nTabWidth) const {
  // A width below 1 has no tab stops to reach: each tab becomes one space.
  if (nTabWidth < 1) {
    nTabWidth = 1;
  }
  AString result;
  ATextBuilder update{size_t(nLength)};
  int nColumn = 0; // the whole output counts: a line feed does not restart it
  for (int i = 0; i < nLength; i++) {
    if (pText[i] != '\t') {
      update.Put(pText[i]);
      nColumn++;
      continue;
    }
    do {
      update.Put(' ');
      nColumn++;
    } while (nColumn % nTabWidth != 0);
  }
  update.Finish(result);
  return result;
}

AString AString::UnderscoreToCaps() const {
  AString result;
  ATextBuilder update{size_t(nLength)};
  bool bCapital = true;
  for (int i = 0; i < nLength; i++) {
    if (pText[i] == '_') {
      bCapital = true;
      continue;
    }
    update.Put(bCapital ? AsciiToUpper(pText[i]) : pText[i]);
    bCapital = false;
  }
  update.Finish(result);
  return result;
}

AString AString::CapsToUnderscore() const {
  AString result;
  ATextBuilder update{size_t(nLength)};
  for (int i = 0; i < nLength; i++) {
    if (AsciiToLower(pText[i]) != pText[i]) {
      update.Put('_');
    }
    update.Put(AsciiToUpper(pText[i]));
  }
  update.Finish(result);
  return result;
}

AString& AString::AppendRepeated(const char* pszText, int nCount) {
  if (pszText == nullptr || nCount <= 0) {
    return *this;
  }
  const size_t nPiece = strlen(pszText);
  if (nPiece == 0) {
    return *this;
  }
  // Sized in size_t and refused when the result could not be held in an int length, so the
  // product can neither overflow nor be cut short.
  if ((size_t)nCount > ((size_t)INT_MAX - 1 - (size_t)nLength) / nPiece) {
    return *this;
  }
  const size_t nTotal = (size_t)nLength + nPiece * (size_t)nCount;
  char* pArray = new (std::nothrow) char[nTotal + 1];
  if (pArray == nullptr) {
    return *this;
  }
  memcpy(pArray, pText, (size_t)nLength);
  for (char* p = pArray + nLength; p < pArray + nTotal; p += nPiece) {
    memcpy(p, pszText, nPiece);
  }
  pArray[nTotal] = 0;
  AdoptBuffer(pArray);
  return *this;
}

// The number is printed with the '.' decimal point whatever the process locale says.
AString AString::FormatSiPrefix(double dValue, unsigned nMinDecimals, unsigned nDecimals,
                                double dBase) {
  static const char szPrefixes[] = "fpnum kMGT";
  if (std::isnan(dValue)) {
    return AString("nan");
  }
  if (std::isinf(dValue)) {
    return AString(dValue < 0 ? "-inf" : "inf");
  }
  // More decimals than a double can show in fixed form add only zeros: keep the text bounded.
  const unsigned nMaxDecimals = 1100;
  if (nDecimals > nMaxDecimals) {
    nDecimals = nMaxDecimals;
  }

  const double dSign = dValue < 0 ? -1.0 : 1.0;
  double m = std::fabs(dValue);
  int e = 0;
  // A base of 1 or less (or not a number) has no powers to step through: print unscaled.
  if (m > 0 && dBase > 1 && std::isfinite(dBase)) {
    double dExp = std::floor(std::log10(m) / std::log10(dBase));
    dExp = dExp < -5 ? -5 : dExp > 4 ? 4 : dExp;
    e = (int)dExp;
    m *= std::pow(dBase, -e);
    if (m < 1 && e >= -4) {
      m *= dBase;
      e--;
    }
    if (m >= dBase && e <= 3) {
      m /= dBase;
      e++;
    }
  }

  char szNumber[1100 + 400];
  std::to_chars_result r = std::to_chars(szNumber, szNumber + sizeof(szNumber) - 1, dSign * m,
                                         std::chars_format::fixed, (int)nDecimals);
  if (r.ec != std::errc()) {
    return AString();
  }
  char* pEnd = r.ptr;
  *pEnd = 0;

  char* pPoint = strchr(szNumber, '.');
  if (nDecimals > nMinDecimals && pPoint != nullptr) {
    while (pEnd - pPoint - 1 > (long)nMinDecimals && pEnd[-1] == '0') {
      *--pEnd = 0;
    }
    if (pEnd - 1 == pPoint) {
      *--pEnd = 0;
    }
  }
  AString result(szNumber);
  if (e != 0) {
    result += szPrefixes[e + 5];
  }
  return result;
}

AString CompletePrefix(const AString* pFirstNode, const AString& prefix) {
  AString result;
  bool bMatched = false;
  for (const AListNode* pNode = pFirstNode; pNode != nullptr; pNode = pNode->pNext) {
    const AString* pString = NodeCast<AString>(pNode);
    if (pString == nullptr || pString->ComparePrefixNoCase(prefix) != 0) {
      continue;
    }
    if (!bMatched) {
      result = *pString;
      bMatched = true;
      continue;
    }
    int nCommon = result.CommonPrefixLengthNoCase(*pString);
    if (nCommon < result.nLength) {
      result = result.Left(nCommon);
    }
  }
  return result;
}
