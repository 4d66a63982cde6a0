#include "lib/TextScan.h"

#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(DecodeEscapeSequence, ValueAndExtent) {
  struct Case {
    const char* pszText; // starts on the first character after the introducer
    int nWant;
    int nAdvance;
  } const aCases[] = {
      {"n", '\n', 1},  {"r", '\r', 1},   {"t", '\t', 1},   {"0", 0, 1},      {"q", 'q', 1},
      {"\\", '\\', 1}, {"x41", 65, 3},   {"X4a", 74, 3},   {"x4g", 4, 2},    {"xg", 0, 1},
      {"x", 0, 1},     {"xFFz", 255, 3}, {"123", 123, 3},  {"1a", 1, 1},     {"65", 65, 2},
      {"065", 0, 1},   {"300", 44, 3},   {"9999", 231, 3}, {"\xe9", -23, 1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    int nPos = 0;
    EXPECT_EQ(DecodeEscapeSequence(c.pszText, &nPos), static_cast<char>(c.nWant));
    EXPECT_EQ(nPos, c.nAdvance);
  }
}

TEST(DecodeEscapeSequence, StopsAtTheEndOfTheText) {
  // An introducer that is the last character: the position stays on the
  // terminator so a caller that continues there never runs past the end.
  int nPos = 2;
  EXPECT_EQ(DecodeEscapeSequence("ab", &nPos), '\0');
  EXPECT_EQ(nPos, 2);

  // A length limit ends the text just like a NUL, also inside a sequence.
  struct Case {
    const char* pszText;
    int nLength;
    int nWant;
    int nAdvance;
  } const aCases[] = {
      {"n", 0, 0, 0},
      {"x41", 2, 4, 2},
      {"x41", 1, 0, 1},
      {"123", 2, 12, 2},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    nPos = 0;
    EXPECT_EQ(DecodeEscapeSequence(c.pszText, &nPos, c.nLength), static_cast<char>(c.nWant));
    EXPECT_EQ(nPos, c.nAdvance);
  }

  nPos = -1;
  EXPECT_EQ(DecodeEscapeSequence("abc", &nPos), '\0');
  EXPECT_EQ(nPos, -1);
  EXPECT_EQ(DecodeEscapeSequence(nullptr, &nPos), '\0');
  EXPECT_EQ(DecodeEscapeSequence("abc", nullptr), '\0');
}

TEST(FindCharSkippingEscapes, SkipsWholeSequences) {
  struct Case {
    const char* pszText;
    int nLength;
    unsigned nFlags;
    int nWant;
  } const aCases[] = {
      {"a\\,b,", 5, 8, 4},  // the escaped comma is skipped
      {"a\\,b,", 5, 0, 2},  // without the flag the backslash is plain
      {"a',b,", 5, 4, 4},   // the apostrophe as introducer
      {"a\\x2c,", 6, 8, 5}, // a hexadecimal comma is still escaped, not a match
      {"abc", 3, 8, 3},     // none: where the scan stopped
      {"ab,c", 2, 8, 2},    // the length ends the scan before the comma
      {"a\\", 2, 8, 2},     // introducer at the end
      {"a\\x,", 3, 8, 3},   // the sequence is cut by the length: stops at it
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(FindCharSkippingEscapes(',', c.nLength, c.pszText, c.nFlags), c.nWant);
  }
}

TEST(FindOutsideQuotes, QuotesAndEscapesHideMatches) {
  const char szTen[] = "a \"b,c\", d";
  struct Case {
    const char* pszText;
    const char* pszFind;
    unsigned nFlags;
    int nStart;
    int nWant;
  } const aCases[] = {
      {szTen, ",", 2, 0, 7},
      {szTen, ",", 0, 0, 4},
      {szTen, ",", 0, 5, 7},
      {"a'b,c',d", ",", 1, 0, 6},
      {"a'b,c',d", ",", 1 | 4, 0, 3}, // the apostrophe escapes "b" and never quotes
      {"a\\,b,c", ",", 8, 0, 4},
      {"\"a,b\\\",c\",d", ",", 2 | 8, 0, 9}, // an escaped quote does not close
      {"x\"y", "\"y", 2, 0, 1},              // comparison before the opening test
      {"\"a,b", ",", 2, 0, 4},               // unterminated quote: to the end
      {"ab", "bc", 0, 0, 2},                 // a match may not run past the end
      {"abc", "", 0, -3, 0},                 // empty find, negative start
      {"a\\", ",", 8, 0, 2},                 // introducer at the end
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.nFlags);
    int nLength = static_cast<int>(std::strlen(c.pszText));
    EXPECT_EQ(FindOutsideQuotes(c.pszText, c.pszFind, nLength, -1, c.nFlags, c.nStart), c.nWant);
  }
}

TEST(FindOutsideQuotes, LengthEndsTheText) {
  // Only the first three characters are the text: ",d" lies outside it.
  EXPECT_EQ(FindOutsideQuotes("abc,d", ",", 3, 1, 0, 0), 3);
  EXPECT_EQ(FindOutsideQuotes("ab\\x2c", "c", 4, 1, 8, 0), 4);
}

TEST(ScanToTerminator, BracketsQuotesAndFailures) {
  struct Case {
    const char* pszText;
    char cTerminator;
    const char* pszPairs;
    unsigned nQuoteFlags;
    int nWant; // offset of the answer; 0 means the scan failed
  } const aCases[] = {
      {"a(b)c)d", ')', "()", 0, 6},    {"a(bc", ')', "()", 0, 0},
      {"a(b]c)]", ']', "()[]", 0, 7},  // ']' inside the round part is ignored
      {"a[b]c]", ']', "()[]", 0, 6},   // a nested closer ends its own part
      {"a\\)b)", ')', nullptr, 0, 5},  // escaped terminator
      {"a\")\")", ')', nullptr, 1, 5}, // quoted terminator
      {"a\")\")", ')', nullptr, 0, 3}, {"a')')", ')', nullptr, 2, 5},
      {"a\"(\")", ')', "()", 1, 5}, // an opener inside quotes opens nothing
      {"a\"x", ')', nullptr, 1, 0}, // unterminated quote fails
      {"a(b)", ')', "(", 0, 4},     // an incomplete pair opens nothing
      {"", ')', nullptr, 0, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(ScanToTerminator(c.pszText, c.cTerminator, c.pszPairs, c.nQuoteFlags) - c.pszText,
              c.nWant);
  }
  EXPECT_EQ(ScanToTerminator(nullptr, ')', "()", 0), nullptr);
}

TEST(ScanToTerminator, DeepNestingNeedsNoStack) {
  // A hostile line of openers must not exhaust the call stack.
  const size_t nDepth = 200000;
  std::string text(nDepth, '(');
  text += 'x';
  text += std::string(nDepth, ')');
  text += ')';
  const char* p = text.c_str();
  EXPECT_EQ(ScanToTerminator(p, ')', "()", 0), p + text.size());
  text.pop_back();
  p = text.c_str();
  EXPECT_EQ(ScanToTerminator(p, ')', "()", 0), p);
}

TEST(ScanBackToTerminator, MirrorsTheForwardScan) {
  struct Case {
    const char* pszText;
    int nWant; // offset of the '(' found walking back from the end, or -1
  } const aCases[] = {
      {"x(a(b)c)", 1},
      {"x(a\"(\"b)", 1},
      {"x(a\\(b)", 1},
      {"a(b)c)", -1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    const char* pEnd = c.pszText + std::strlen(c.pszText);
    // Start just before the last ')', which the walk is asked to match.
    const char* pFound = ScanBackToTerminator(c.pszText, pEnd - 1, '(', "()", 1);
    EXPECT_EQ(pFound == pEnd - 1 ? -1 : static_cast<int>(pFound - c.pszText), c.nWant);
  }
}

TEST(AStringScan, FindCharOutsideBrackets) {
  struct Case {
    const char* pszText;
    int nOffset;
    const char* pszPairs;
    int nWant;
  } const aCases[] = {
      {"f(a,b),c", 0, "()", 6},   {"f(a,b", 0, "()", -1},
      {")a,", 0, "()", 2},        // a lone closer is ignored
      {"[a)b,]c,", 0, "()[]", 7}, // ')' does not close '['
      {"(a,b),c", -3, "()", 5},   {"a,b", 2, "()", -1},
      {"a,b", 3, "()", -1},   // offset at the end
      {"a,b", 1, nullptr, 1}, // no pairs: a plain search
      {"(x)", 0, "()", -1},   // '(' found at depth 0 only when searched for
      {"a(b", 0, "(", -1},    // an incomplete pair counts for nothing
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).FindCharOutsideBrackets(',', c.nOffset, c.pszPairs), c.nWant);
  }
  EXPECT_EQ(AString("(x)").FindCharOutsideBrackets('(', 0, "()"), 0);
  // More pairs than the inline depth table holds.
  std::string Pairs;
  for (char c = 'A'; c <= 'Z'; c++) {
    Pairs += c;
    Pairs += char(c + 32);
  }
  EXPECT_EQ(AString("Z,z,").FindCharOutsideBrackets(',', 0, Pairs.c_str()), 3);
}

TEST(AStringScan, SkipBracketedBothWays) {
  struct Case {
    const char* pszText;
    int nPos;
    bool bSingle;
    int nForward; // SkipBracketed(nPos)
  } const aCases[] = {
      {"f(a(b)c)d", 1, false, 8}, {"f(a\")\"b)d", 1, false, 8}, // a quoted closer
      {"f(a')'b)d", 1, false, 5},                               // apostrophes count only when asked
      {"f(a')'b)d", 1, true, 8},  {"x\"a b\"y", 1, false, 6},   // a quoted section at nPos
      {"f(a", 1, false, 1},                                     // left open
      {"f(a)", 0, false, 0},                                    // not an opener
      {"f(a)", -1, false, -1},    {"f(a)", 4, false, 4},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AString s(c.pszText);
    int nEnd = s.SkipBracketed(c.nPos, "()", c.bSingle);
    EXPECT_EQ(nEnd, c.nForward);
    if (nEnd != c.nPos) {
      EXPECT_EQ(s.SkipBracketedBack(nEnd, "()", c.bSingle), c.nPos);
    }
  }
  AString s("a(b)\\)");
  EXPECT_EQ(s.SkipBracketedBack(6, "()", false), 6); // escaped closer
  EXPECT_EQ(s.SkipBracketedBack(0, "()", false), 0);
  EXPECT_EQ(s.SkipBracketedBack(9, "()", false), 9);
  EXPECT_EQ(s.SkipBracketedBack(3, "()", false), 3); // 'b' closes nothing
}

TEST(AStringScan, WordSteps) {
  struct Case {
    const char* pszText;
    int nPos;
    int nNext, nPrev, nSkip;
  } const aCases[] = {
      {"ab  cd", 1, 4, 0, 1},  {"ab  cd", 2, 4, 0, 4},
      {"ab  cd", 5, 6, 4, 5},  {"ab  cd", 6, 6, 4, 6},
      {"ab  cd", 4, 6, 0, 4},  {"ab  cd", 99, 6, 4, 6},
      {"ab  cd", -2, 4, 0, 0}, {" ab", 3, 3, 1, 3},
      {" ab", 0, 1, 0, 1},    // never steps forward from the start
      {"\t\nx", 0, 2, 0, 2},  // tab and line feed are blanks
      {"a\rb c", 0, 4, 0, 0}, // a carriage return is not
      {"", 0, 0, 0, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.nPos);
    AString s(c.pszText);
    EXPECT_EQ(s.NextWordStart(c.nPos), c.nNext);
    EXPECT_EQ(s.PrevWordStart(c.nPos), c.nPrev);
    EXPECT_EQ(s.SkipBlanks(c.nPos), c.nSkip);
  }
}

TEST(AStringScan, TabColumns) {
  EXPECT_EQ(AString("ab\tc").TabWidth(8), 9);
  EXPECT_EQ(AString("ab\tc").TabWidth(8, 3), 8);
  EXPECT_EQ(AString("ab\tc").TabWidth(8, 0), 0);
  EXPECT_EQ(AString("ab\tc").TabWidth(8, 99), 9);
  EXPECT_EQ(AString("\t\t").TabWidth(4), 8);
  EXPECT_EQ(AString("a\t").TabWidth(2147483647), 2147483647); // saturates

  struct Case {
    const char* pszText;
    int nTabSize, nMultiple;
    const char* pszWant;
  } const aCases[] = {
      {"abc", 8, 16, "abc\t\t"},
      {"0123456789abcdef", 8, 16, "0123456789abcdef\t\t"}, // a full multiple further
      {"", 4, 4, "\t"},
      {"abc", 4, 6, "abc\t\t"}, // 4, 8: past the stop at 6
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AString s(c.pszText);
    EXPECT_EQ(s.PadToTabStop(c.nTabSize, c.nMultiple), c.pszWant);
  }
}

TEST(AStringScanDeathTest, TabSizeMustBePositive) {
  EXPECT_DEATH(AString("a").TabWidth(0), "nTabSize > 0");
  AString s("a");
  EXPECT_DEATH(s.PadToTabStop(8, 0), "nMultiple > 0");
}

TEST(AStringScan, PathSeparators) {
  EXPECT_EQ(AString("a/b\\c").PathSeparator(), '\\');
  EXPECT_EQ(AString("a\\b/c").PathSeparator(), '/');
  EXPECT_EQ(AString("abc").PathSeparator(), '/');

  struct Case {
    const char* pszIn;
    char cSeparator;
    const char* pszWant;
  } const aCases[] = {
      {"dir", '\0', "dir/"},  {"c:\\dir", '\0', "c:\\dir\\"},
      {"dir/", '\0', "dir/"}, {"dir\\", '/', "dir\\"},
      {"", '\0', ""},         {"a/dir", '\\', "a/dir\\"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    AString s(c.pszIn);
    EXPECT_EQ(s.EnsureTrailingSeparator(c.cSeparator), c.pszWant);
  }
}
