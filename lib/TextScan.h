#pragma once

// Character-level scanning rules shared by the library's text parsers:
// backslash (and optionally apostrophe) escapes, quoted sections that hide
// their content from a search, and nested bracket pairs.
//
// A "text" here is a plain char array.  Every routine stops at the first NUL
// and, where a length is given, at that length, whichever comes first; no
// routine reads beyond either.

// Quote and escape flags of FindOutsideQuotes and FindCharSkippingEscapes,
// and of the column and word operations of AString.
enum : unsigned {
  QuoteApostrophe = 1,  // text between apostrophes is a quoted section
  QuoteDouble = 2,      // text between double quotes is a quoted section
  EscapeApostrophe = 4, // an apostrophe introduces an escape (and never quotes)
  EscapeBackslash = 8,  // a backslash introduces an escape
  // Word operations of AString only:
  WordInnerApostrophe = 16, // an apostrophe inside a word opens a quoted section
  WordInnerDouble = 32,     // a double quote inside a word opens a quoted section
};

// Quote flags of ScanToTerminator (different values from the ones above).
enum : unsigned {
  ScanDoubleQuotes = 1, // double-quoted sections are skipped
  ScanSingleQuotes = 2, // apostrophe-quoted sections are skipped
};

// Decodes the escape sequence that starts at pszText[*pPos] (the character
// after the introducer) and moves *pPos past it:
//   n r t      -> line feed, carriage return, tab
//   0          -> NUL
//   1-9        -> up to three decimal digits, value modulo 256
//   x X        -> up to two hexadecimal digits (NUL when none follows)
//   other      -> that character itself
// At the end of the text (a NUL, or *pPos at or beyond nLength when nLength
// is not negative) the answer is NUL and *pPos is left where it is, so a
// caller that continues at *pPos never runs past the end.  A null text or
// position, or a negative position, also answers NUL and changes nothing.
char DecodeEscapeSequence(const char* pszText, int* pPos, int nLength = -1);

// The position of the first c in pszText[0..nLength) that is neither an
// escape introducer nor part of the sequence after one (flags
// EscapeApostrophe, EscapeBackslash).  When there is none: where the scan
// stopped, that is nLength or the position of the first NUL.
int FindCharSkippingEscapes(char c, int nLength, const char* pszText, unsigned nFlags);

// The first position at or after nStart (a negative start counts as 0) where
// pszFind begins, outside quoted sections and escape sequences (all four
// flags above).  A match must lie wholly inside pszText[0..nTextLength).
// nFindLength < 0 measures pszFind.  When there is none: nTextLength (or the
// position of a NUL met first).  With no flags this is a plain forward
// search.  The comparison comes before the quote-opening test, so a find
// text that begins with a quote character matches at that quote.
int FindOutsideQuotes(const char* pszText, const char* pszFind, int nTextLength, int nFindLength,
                      unsigned nFlags, int nStart);

// Scans from p for cTerminator, skipping backslash escapes, nested bracketed
// parts of pszPairs (opener, closer, opener, closer...; may be null) and
// quoted sections (ScanDoubleQuotes, ScanSingleQuotes).  Inside a quoted
// section only backslash escapes count.  Answers the position after the
// terminator, or p itself when the text ends first (also when a nested part
// is left open).  Nesting depth is limited only by memory, not by the stack.
const char* ScanToTerminator(const char* p, char cTerminator, const char* pszPairs,
                             unsigned nQuoteFlags);

// The mirror image of ScanToTerminator: walks backward from pEnd (exclusive)
// towards pStart for cTerminator, with the roles of openers and closers
// exchanged.  A character preceded by a backslash is skipped with it.
// Answers the position of the terminator, or pEnd when pStart is reached
// first.
const char* ScanBackToTerminator(const char* pStart, const char* pEnd, char cTerminator,
                                 const char* pszPairs, unsigned nQuoteFlags);

// True for the blanks that separate words: space, tab and line feed.
inline bool IsTextBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
