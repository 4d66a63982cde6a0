/*
 * Checks the search and editing methods of AString, largely by running tables of small inputs
 * through them and comparing exact offsets or texts. Searches report an offset, with -1 or a limit
 * position when nothing matches, and out-of-range starts are pulled into the text instead of being
 * refused. Editing methods fall into two groups that the tests keep apart: some return a new
 * string and must leave the source as it was, others change the string itself, so their loops
 * build a fresh object for the row. Several tests also compare pText with EmptyText(), because a
 * string that becomes empty has to point at that shared text.
 */
#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(StringSearch, ForwardAndBackward) {
  struct Case {
    const char* pszString;
    const char* pszFind;
    // The same start serves both directions. Forward searches look at or after it, reverse
    // searches at or before it, and a negative start counts as 0: for "c" in "abc" from -5 the
    // forward search reaches 2, while the reverse search can only try offset 0 and fails.
    int nStart;
    int nFind, nFindNoCase, nReverse, nReverseNoCase;
  } const aCases[] = {
      {"abc", "b", 10, -1, -1, 1, 1}, // forward start beyond the end
      {"abc", "", 10, 3, 3, 3, 3},    // the empty text matches at the limited start
      {"abc", "", -4, 0, 0, 0, 0},
      {"abc", "c", -5, 2, 2, -1, -1},
      {"abc", "abcd", 0, -1, -1, -1, -1}, // longer than the string
      {"abca", "a", 100, -1, -1, 3, 3},
      {"abca", "a", 2, 3, 3, 0, 0},
      {"aBcAbc", "bc", 0, 4, 1, -1, -1},
      {"aBcAbc", "BC", 5, -1, -1, -1, 4}, // reverse start past the last full match
      {"abab", "ab", 1, 2, 2, 0, 0},
      {"abc", nullptr, 1, 1, 1, 1, 1}, // a null text is the empty text
  };
  for (const Case& c : aCases) {
    // A null search text is a legal row, but std::string must not be built from a null pointer, so
    // the label substitutes a word for it.
    SCOPED_TRACE(std::string(c.pszString) + " / " + (c.pszFind ? c.pszFind : "(null)"));
    AString s(c.pszString);
    EXPECT_EQ(s.Find(c.pszFind, c.nStart), c.nFind);
    EXPECT_EQ(s.Find(AString(c.pszFind), c.nStart), c.nFind);
    EXPECT_EQ(s.FindNoCase(c.pszFind, c.nStart), c.nFindNoCase);
    EXPECT_EQ(s.FindReverse(c.pszFind, c.nStart), c.nReverse);
    EXPECT_EQ(s.FindReverseNoCase(AString(c.pszFind), c.nStart), c.nReverseNoCase);
  }
  EXPECT_EQ(AString("abc").FindNoCase("B"), 1);
  // Without a start the reverse search begins at the end. It respects case, so the 'A' at 3 is
  // passed over and the 'a' at 1 is found.
  EXPECT_EQ(AString("xaXA").FindReverse("a"), 1);
}

TEST(StringSearch, InRangeAndCharacters) {
  AString s("abca");
  struct Case {
    const char* pszFind;
    // A length of -1 takes the whole search text. The order of nFrom and nTo selects the
    // direction: in "abca" the range 3 to 0 walks down and finds "a" at 3 first, and 1 to 3 walks
    // up and includes offset 3 itself. Ends outside the text are limited, so 9 to -9 covers it
    // completely.
    int nLen, nFrom, nTo;
    bool bCase;
    int nWant;
  } const aCases[] = {
      {"a", -1, 3, 0, true, 3},  {"b", -1, 3, 0, true, 1},
      {"a", -1, 1, 3, true, 3},  {"A", -1, 0, 3, true, -1},
      {"A", -1, 1, 3, false, 3}, {"ca", -1, 9, -9, true, 2},
      {"ax", 1, 1, 3, true, 3},  {"abcab", -1, 0, 4, true, -1},
      {"a", -1, 4, 4, true, -1}, // from = to: one position tried
      {"ab", 9, 0, 4, true, 0},  // a length beyond the text takes all of it
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszFind);
    SCOPED_TRACE(c.nFrom);
    EXPECT_EQ(s.FindInRange(c.pszFind, c.nLen, c.nFrom, c.nTo, c.bCase), c.nWant);
  }

  EXPECT_EQ(s.FindChar('a', 1), 3);
  EXPECT_EQ(s.FindChar('a', -7), 0);
  EXPECT_EQ(s.FindChar('a', 4), -1);
  // The two directions differ for the NUL character: the forward search does not count the
  // terminator as part of the text, the reverse search does and returns the length.
  EXPECT_EQ(s.FindChar('\0'), -1);
  EXPECT_EQ(s.FindCharReverse('a', 2), 0);
  EXPECT_EQ(s.FindCharReverse('c', 99), 2);
  EXPECT_EQ(s.FindCharReverse('\0', 99), 4); // the terminating NUL
  EXPECT_EQ(s.FindCharReverse('z'), -1);
}

TEST(StringSearch, SkipToAndBack) {
  AString s("ab--cd--");
  EXPECT_EQ(s.SkipTo(0, "--"), 2);
  // The pair at 2 starts before position 3, so the search goes on to the pair at 6.
  EXPECT_EQ(s.SkipTo(3, "--"), 6);
  EXPECT_EQ(s.SkipTo(-3, "cd"), 4);
  EXPECT_EQ(s.SkipTo(0, "zz"), 8);   // none: the length, not -1
  EXPECT_EQ(s.SkipTo(7, "--"), 8);   // a match may not run past the end
  EXPECT_EQ(s.SkipTo(12, "--"), 12); // at or beyond the length: pos itself

  // The backward skip returns the position just behind the match, and the match must end at or
  // before the given position. From 8 the pair at 6 ends exactly there; from 7 it would end too
  // late, so the pair at 2 is taken and the result is 4.
  EXPECT_EQ(s.SkipBackTo(8, "--"), 8);
  EXPECT_EQ(s.SkipBackTo(7, "--"), 4);
  EXPECT_EQ(s.SkipBackTo(99, "cd"), 6);
  EXPECT_EQ(s.SkipBackTo(1, "--"), 1); // before any full match could end
  EXPECT_EQ(s.SkipBackTo(8, "zz"), 1); // none: the text's length - 1
}

TEST(StringSearch, CountNoCase) {
  EXPECT_EQ(AString("aAaA").CountNoCase("aa"), 2);
  EXPECT_EQ(AString("aAaA").CountNoCase(""), 0);
  EXPECT_EQ(AString("aAaA").CountNoCase(nullptr), 0);
  // Matches do not overlap: after the one at 0 the count resumes at 2, where a single character is
  // left.
  EXPECT_EQ(AString("aaa").CountNoCase("AA"), 1);
  EXPECT_EQ(AString("ab").CountNoCase("abc"), 0);
  EXPECT_EQ(AString("").CountNoCase("a"), 0);
}

TEST(StringSearch, NextTokenWalksTheTokens) {
  AString s("  a, b");
  int nPos = 0;
  // Leading separators are skipped, and the position is left on the separator that ended the
  // token, not behind it. Here the blanks at 0 and 1 are skipped, "a" is taken and the position
  // becomes 3, the comma. The next call skips 3 and 4 itself. At the end of the text the result is
  // empty and the position stays put, which is how a loop can tell that it is done.
  EXPECT_EQ(s.NextToken(" ,", &nPos), "a");
  EXPECT_EQ(nPos, 3);
  EXPECT_EQ(s.NextToken(" ,", &nPos), "b");
  EXPECT_EQ(nPos, 6);
  EXPECT_EQ(s.NextToken(" ,", &nPos), "");
  EXPECT_EQ(nPos, 6);

  nPos = -5;
  EXPECT_EQ(s.NextToken(nullptr, &nPos), "  a, b");
  nPos = 99;
  EXPECT_EQ(s.NextToken(",", &nPos), "");
  EXPECT_EQ(nPos, 6);
}

TEST(StringEditing, ShortenedForms) {
  struct Case {
    const char* pszIn;
    // Matching end characters are removed in layers as long as two characters remain to form a
    // pair: "'''" loses its outer two and keeps the single one in the middle.
    const char* pszStripQuotes;
    // Brackets go only if the depth does not return to zero before the last character. "(a)(b)"
    // reaches zero at offset 2 and stays whole, while "(a(b)" never does and loses its first and
    // last character.
    const char* pszDeBracket;
  } const aCases[] = {
      {"'x'", "x", "'x'"},
      {"\"'x'\"", "x", "\"'x'\""},
      {"''", "", "''"},
      {"'x\"", "'x\"", "'x\""}, // different ends: whole
      {"'", "'", "'"},
      {"", "", ""},
      {"'''", "'", "'''"},
      {"((a))", "((a))", "a"},
      {"(a)(b)", "(a)(b)", "(a)(b)"}, // the outer pair is not one part
      {"(a)))", "(a)))", "(a)))"},    // unbalanced
      {"()", "()", ""},
      {"(a(b)", "(a(b)", "a(b"},
      {"((a)(b))", "((a)(b))", "(a)(b)"},
      {"(a\\))", "(a\\))", "a\\)"}, // an escaped bracket does not count
      {"(x", "(x", "(x"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    AString s(c.pszIn);
    EXPECT_EQ(s.StripEnclosing("'\""), c.pszStripQuotes);
    EXPECT_EQ(s.DeBracket(), c.pszDeBracket);
    // Both methods return a new string, so the source must still hold the input.
    EXPECT_EQ(s, c.pszIn);
  }
  EXPECT_EQ(AString("xabax").StripEnclosing("xa"), "b");
  EXPECT_EQ(AString("'x'").StripEnclosing(nullptr), "'x'");

  struct TruncateCase {
    // The limit includes the three dots: 5 leaves room for two characters and gives "ab...". Below
    // 4 only dots remain, and limits under 1 still give one dot.
    int n;
    const char* pszWant;
  } const aTruncate[] = {
      {4, "a..."}, {6, "abcdef"}, {99, "abcdef"}, {5, "ab..."}, {3, "..."},
      {2, ".."},   {1, "."},      {0, "."},       {-4, "."},
  };
  for (const TruncateCase& c : aTruncate) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(AString("abcdef").Truncate(c.n), c.pszWant);
  }
}

TEST(StringEditing, RepeatNeverOverflows) {
  EXPECT_EQ(AString("ab").Repeat(3), "ababab");
  EXPECT_EQ(AString("ab").Repeat(1), "ab");
  EXPECT_EQ(AString("ab").Repeat(0), "");
  EXPECT_EQ(AString("ab").Repeat(-2), "");
  EXPECT_EQ(AString("").Repeat(5), "");

  // count x length wraps a 32-bit product to a small number; the result must
  // be refused, not a short buffer overrun.
  AString Three("abc");
  AString Result = Three.Repeat(1431655766); // 3 * 1431655766 = 2^32 + 2
  EXPECT_EQ(Result.nLength, 0);
  EXPECT_EQ(Result.pText, AString::EmptyText());
  // Here 2 * 2147483647 is 2^32 - 2, which wraps to -2 in a signed 32-bit integer, so this product
  // goes negative where the one above turns small.
  EXPECT_EQ(AString("ab").Repeat(INT_MAX).nLength, 0);
}

TEST(StringEditing, JoinInsertDelete) {
  EXPECT_EQ(AString("a").JoinWords("b", "c"), "a b c");
  EXPECT_EQ(AString("a ").JoinWords("b", "c"), "a b c");
  // A blank is added only between non-empty words and only if the text does not already end in
  // one; the tab counts as such a blank.
  EXPECT_EQ(AString("a\t").JoinWords("", "c"), "a\tc");
  EXPECT_EQ(AString("").JoinWords("b", ""), "b");
  EXPECT_EQ(AString("").JoinWords("", ""), "");

  struct Case {
    const char* pszIn;
    int nPos;
    const char* pszInsert;
    const char* pszInserted;
    int nCount;
    const char* pszDeleted; // Delete(nPos, nCount) of pszIn
  } const aCases[] = {
      {"ab", 99, "x", "abx", 1, "ab"},     {"ab", -3, "x", "xab", 1, "b"},
      {"ab", 1, "xy", "axyb", 99, "a"},    {"ab", 1, "", "ab", -1, "ab"},
      {"abc", 1, nullptr, "abc", 1, "ac"}, {"", 0, "x", "x", 3, ""},
      {"abc", 0, "", "abc", 3, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    SCOPED_TRACE(c.nPos);
    AString s(c.pszIn);
    EXPECT_EQ(s.Insert(c.nPos, c.pszInsert), c.pszInserted);
    // Insert has already changed s, so Delete needs its own copy of the input.
    AString t(c.pszIn);
    EXPECT_EQ(t.Delete(c.nPos, c.nCount), c.pszDeleted);
    EXPECT_EQ(t.nLength, int(std::string(c.pszDeleted).size()));
  }
  AString Empty("x");
  Empty.Delete(0, 1);
  EXPECT_EQ(Empty.pText, AString::EmptyText());

  // Inserting a part of the string's own text.
  AString Self("abc");
  // The argument points into the buffer being edited, so its "bc" has to be read correctly even
  // though the insertion moves or replaces that buffer.
  Self.Insert(1, Self.pText + 1);
  EXPECT_EQ(Self, "abcbc");
}

TEST(StringEditing, ReplaceNoCase) {
  struct Case {
    const char* pszIn;
    const char* pszFind;
    const char* pszRepl;
    // Flag 1 accepts a match only at the start, flag 2 only at the end. Both together require the
    // match to be the whole string, so "a" in "aba" is left alone although it stands at both ends.
    unsigned nFlags;
    const char* pszWant;
  } const aCases[] = {
      {"abAB-ab", "ab", "X", 0, "XX-X"},   {"abAB-ab", "ab", "X", 1, "XAB-ab"},
      {"abAB-ab", "ab", "X", 2, "abAB-X"}, {"abAB-ab", "", "X", 0, "abAB-ab"},
      {"AB", "ab", "X", 3, "X"},           {"aba", "a", "X", 3, "aba"},
      {"aAa", "aa", "b", 0, "ba"},    // non-overlapping, left to right
      {"xyz", "Y", nullptr, 0, "xz"}, // a null replacement removes
      {"xyz", "xyzw", "Q", 0, "xyz"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    SCOPED_TRACE(c.nFlags);
    AString s(c.pszIn);
    EXPECT_EQ(s.ReplaceNoCase(c.pszFind, c.pszRepl, c.nFlags), c.pszWant);
    EXPECT_EQ(s, c.pszIn);
  }
}

TEST(StringEditing, ReplaceBracketed) {
  struct Case {
    const char* pszIn;
    char cOpen, cClose;
    const char* pszInside;
    const char* pszAfter;
  } const aCases[] = {
      {"f(a(b)c)d", '(', ')', "a(b)c", "fYd"},
      {"f(a", '(', ')', "", "f(a"},
      {"fa)", '(', ')', "", "fa)"},
      {"f()", '(', ')', "", "fY"},
      {"x|a|y", '|', '|', "", "x|a|y"}, // the same character never closes
      {"(a)(b)", '(', ')', "a", "Y(b)"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    AString s(c.pszIn);
    // The return value is the text between the brackets, and the string itself gets the
    // replacement in place of the part including its brackets. An empty return is ambiguous: "f()"
    // and "f(a" both give one, and only the changed string shows that something was replaced.
    EXPECT_EQ(s.ReplaceBracketed(c.cOpen, c.cClose, "Y"), c.pszInside);
    EXPECT_EQ(s, c.pszAfter);
  }
}

TEST(StringEditing, MapCharacters) {
  struct Case {
    const char* pszIn;
    const char* pszFrom;
    // Characters are paired by index with pszFrom. Those without a partner are deleted, or left
    // unchanged if bKeep is set.
    const char* pszTo;
    bool bKeep;
    const char* pszWant;
  } const aCases[] = {
      {"1-2-3", "-", " ", false, "1 2 3"},
      {"1-2-3", "-", "", false, "123"},
      {"1-2-3", "-", nullptr, false, "123"},
      {"abc", "aa", "xy", false, "ybc"}, // the last mapping wins
      {"abc", "ab", "B", false, "Bc"},
      {"abc", "ab", "B", true, "Bbc"}, // kept: no NUL lands inside the text
      {"---", "-", "", false, ""},
      {"\xe9t\xe9", "\xe9", "e", false, "ete"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    AString s(c.pszIn);
    s.MapCharacters(c.pszFrom, c.pszTo, c.bKeep);
    EXPECT_EQ(s, c.pszWant);
    // Deletions shorten the text, so the stored length has to follow.
    EXPECT_EQ(s.nLength, int(std::string(c.pszWant).size()));
  }
  AString Gone("--");
  Gone.MapCharacters("-", "", false);
  EXPECT_EQ(Gone.pText, AString::EmptyText());
}

TEST(StringEditing, SplitTerminatedAndQuotePieces) {
  struct Case {
    const char* pszIn;
    const char* pszSep;
    int nMax;
    // Only pieces followed by a separator count, so the "c" of "a,b,c" is dropped and "a,b," gives
    // the same two pieces.
    int nWant;
    const char* apszPieces[3];
    const char* pszQuoted;
  } const aCases[] = {
      {"a,b,c", ",", 10, 2, {"a", "b"}, "'a' 'b' "},
      {"a,b,", ",", 10, 2, {"a", "b"}, "'a' 'b' "},
      {"a,b,c", ",", 1, 1, {"a"}, "'a' 'b' "},
      {"a,b", ",", 0, 0, {}, "'a' "},
      {",,", ",", 10, 2, {"", ""}, "'' '' "},
      {"a::b::", "::", 10, 2, {"a", "b"}, "'a' 'b' "},
      {"abc", "", 3, 3, {"", "", ""}, ""}, // the empty separator never loops
      {"abc", ",", 3, 0, {}, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    AString aOut[10];
    AString s(c.pszIn);
    // A wrong count ends the test here, because the checks below index the pieces by the expected
    // count.
    ASSERT_EQ(s.SplitTerminated(c.pszSep, aOut, c.nMax), c.nWant);
    for (int i = 0; i < c.nWant; i++)
      EXPECT_EQ(aOut[i], c.apszPieces[i]);
    // The slot behind the last piece must be untouched; ten slots keep this index in bounds for
    // the largest count, 3.
    EXPECT_EQ(aOut[c.nWant], "");
    EXPECT_EQ(s.QuotePieces(c.pszSep), c.pszQuoted);
  }

  // The output may be the string itself.
  AString Self("x;y;");
  // Writing the first piece overwrites the text being split. The limit is 1 because a single
  // string is an array of one.
  EXPECT_EQ(Self.SplitTerminated(";", &Self, 1), 1);
  EXPECT_EQ(Self, "x");
}
