/*
 * Splits a private copy of a text into word offsets once, then answers each query from those
 * offsets.
 */
#include "lib/TextWords.h"

#include <cstring>

ATextWords::ATextWords(const AString& Text, unsigned nFlags) : text(Text) {
  for (int p = text.SkipBlanks(0); p < text.nLength;) {
    // The end is exclusive: "ab cd" gives the spans 0 to 2 and 3 to 5.
    const int nEnd = text.WordEnd(p, nFlags);
    spans.push_back(Span{p, nEnd});
    p = text.SkipBlanks(nEnd);
  }
}

AString ATextWords::Word(int n) const {
  if (n < 0 || n >= Count())
    return AString();
  const Span& s = spans[size_t(n)];
  return text.Mid(s.nStart, s.nEnd - s.nStart);
}

bool ATextWords::Is(int n, const char* pszText) const {
  if (n < 0 || n >= Count() || pszText == nullptr)
    return false;
  const Span& s = spans[size_t(n)];
  const size_t nLength = size_t(s.nEnd - s.nStart);
  // Comparing lengths first rejects mere prefixes and keeps memcmp within both texts.
  return strlen(pszText) == nLength && memcmp(text.pText + s.nStart, pszText, nLength) == 0;
}

AString ATextWords::From(int n) const {
  if (n < 0)
    n = 0;
  if (n >= Count())
    return AString();
  const int nStart = spans[size_t(n)].nStart;
  return text.Mid(nStart, spans.back().nEnd - nStart);
}
