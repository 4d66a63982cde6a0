/*
 * Tables of texts pin down how AString cuts a text into columns, fields and words, and how it
 * takes out, inserts and replaces parts. Column functions split at a given separator and keep
 * empty columns, while word functions split at runs of blanks. For both, flag bits choose what
 * hides a split point: 1 is a pair of apostrophes, 2 a pair of double quotes, 4 an apostrophe that
 * escapes the next character, and 8 a backslash that does so. The frequent 11 is 1, 2 and 8
 * together. Indices and positions count from 0.
 */
#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Every column of s by the readers' pattern: CountColumns, then Column(i).
std::vector<std::string> Columns(const AString& s, const char* pszSep, unsigned nFlags) {
  std::vector<std::string> Out;
  // The count has to come first: Column gives an empty string past the end, which looks the same
  // as an empty column.
  int n = s.CountColumns(pszSep, nFlags);
  for (int i = 0; i < n; i++)
    Out.push_back(s.Column(i, pszSep, nFlags).pText);
  return Out;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(AStringColumns, CountAndRead) {
  // A separator closes a column, and a new one opens only if text follows. So ",," is two empty
  // columns and "a,b," is two columns, not three.
  struct Case {
    const char* pszText;
    const char* pszSep;
    // Under 4 an apostrophe hides just the next character: in "a',b,c" the first comma is hidden
    // and the second splits, giving "a',b" and "c".
    unsigned nFlags;
    Strings Want;
  } const aCases[] = {
      {"", ",", 11, {}},
      {"a", ",", 11, {"a"}},
      {"a,b,c", ",", 11, {"a", "b", "c"}},
      {"a,b,", ",", 11, {"a", "b"}}, // a trailing separator opens no column
      {",", ",", 11, {""}},
      {",,", ",", 11, {"", ""}},
      {"a,,b", ",", 11, {"a", "", "b"}},
      {" a , b ", ",", 11, {" a ", " b "}},     // nothing is trimmed
      {"\"a,b\",c", ",", 11, {"\"a,b\"", "c"}}, // quotes kept as written
      {"\"a,b\",c", ",", 0, {"\"a", "b\"", "c"}},
      {"x\"a,b\"y,c", ",", 2, {"x\"a,b\"y", "c"}}, // a quote opens mid-column
      {"'a,b',c", ",", 1, {"'a,b'", "c"}},
      {"'a,b',c", ",", 2, {"'a", "b'", "c"}},
      {"a\\,b,c", ",", 11, {"a\\,b", "c"}},
      {"a\",b,c", ",", 11, {"a\",b,c"}},                // an open quote runs to the end
      {"a',b,c", ",", 4, {"a',b", "c"}},                // the apostrophe escapes and never quotes
      {"a',b',c", ",", 1 | 4, {"a',b',c"}},             // both commas escaped
      {"\"a\\\",b\",c", ",", 11, {"\"a\\\",b\"", "c"}}, // an escaped quote does not close
      {"a\\x2c,b", ",", 8, {"a\\x2c", "b"}},
      {"a,b\\", ",", 8, {"a", "b\\"}}, // an introducer at the end stays in the last column
      {"a::b::c", "::", 11, {"a", "b", "c"}},
      {"a:b::c", "::", 11, {"a:b", "c"}},
      {"\"a=b\"=c", "\"", 0, {"", "a=b", "=c"}}, // a separator that is a quote character
      {"a,b", "", 11, {"a,b"}},                  // the empty separator never matches
      {"a,b", nullptr, 11, {"a,b"}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.nFlags);
    EXPECT_EQ(Columns(AString(c.pszText), c.pszSep, c.nFlags), c.Want);
  }

  AString s("a,b");
  EXPECT_EQ(s.Column(5, ",", 11), "");
  // A negative index reads the first column, whereas one past the end gives an empty string.
  EXPECT_EQ(s.Column(-1, ",", 11), "a");
}

TEST(AStringColumns, ColumnStart) {
  AString s("\"a,b\",c,d");
  // The quoted column fills offsets 0 to 4 and its separator is at 5, so column 1 starts at 6.
  // Past the last column the answer is the text's length, 9.
  const int aWant[] = {0, 6, 8, 9, 9};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.ColumnStart(i, ",", 11), aWant[i]);
  }
  EXPECT_EQ(s.ColumnStart(-3, ",", 11), 0);
  EXPECT_EQ(s.ColumnStart(INT_MAX, ",", 11), 9);
  EXPECT_EQ(AString("a::b::c").ColumnStart(2, "::", 11), 6);
  EXPECT_EQ(AString("").ColumnStart(2, ",", 11), 0);
  EXPECT_EQ(AString("a,b").ColumnStart(1, "", 11), 3);
}

TEST(AStringColumns, ExtractColumn) {
  // A column is taken out with the separator after it. The last column has none, and the separator
  // before it stays: taking column 2 of "a,b,c" leaves "a,b,", which still reads as two columns.
  struct Case {
    const char* pszText;
    int n;
    const char* pszSep;
    unsigned nFlags;
    const char* pszColumn;
    const char* pszLeft;
  } const aCases[] = {
      {"a,b,c", 1, ",", 11, "b", "a,c"},
      {"a,b,c", 2, ",", 11, "c", "a,b,"},
      {"a,b,c", 0, ",", 11, "a", "b,c"},
      {"a,b,c", -1, ",", 11, "a", "b,c"},
      {"a,b,c", 3, ",", 11, "", "a,b,c"}, // no such column: unchanged
      {",", 0, ",", 11, "", ""},
      {"line1\nrest", 0, "\n", 0, "line1", "rest"},
      {"line1", 0, "\n", 0, "line1", ""},
      {"\"x\ny\"\nz", 0, "\n", 0, "\"x", "y\"\nz"},
      {"a::b::c", 1, "::", 0, "b", "a::c"},
      {"", 0, ",", 0, "", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.n);
    AString s(c.pszText);
    EXPECT_EQ(s.ExtractColumn(c.n, c.pszSep, c.nFlags), c.pszColumn);
    EXPECT_EQ(s, c.pszLeft);
  }
}

TEST(AStringColumns, InsertColumn) {
  // The value goes in with a separator after it. Missing columns are made first by appending
  // separators: "a,b,c" has columns 0 to 2, so inserting at 5 appends three, giving "a,b,c,,,",
  // and then "N,".
  struct Case {
    const char* pszText;
    int n;
    const char* pszWant;
  } const aCases[] = {
      {"a,b,c", 1, "a,N,b,c"}, {"a,b,c", 3, "a,b,c,N,"}, {"a,b,c", 5, "a,b,c,,,N,"},
      {"a,b,c", 0, "N,a,b,c"}, {"a", 0, "N,a"},          {"", 0, "N,,"},
      {"", 2, ",,N,"},         {"", -1, "N,"},           {"a,b,", 2, "a,b,N,"},
      {"a,b,", 4, "a,b,,,N,"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.n);
    AString s(c.pszText);
    s.InsertColumn(c.n, AString("N"), ",", 11);
    EXPECT_EQ(s, c.pszWant);
  }

  AString Multi("a::b");
  Multi.InsertColumn(1, AString("N"), "::", 0);
  EXPECT_EQ(Multi, "a::N::b");

  // Separators appended inside an open quote never make a column: the
  // appending ends, and the value goes at the end.
  AString Open("\"a");
  Open.InsertColumn(3, AString("N"), ",", 11);
  EXPECT_EQ(Open, "\"aN,");

  AString NoSep("a,b");
  NoSep.InsertColumn(1, AString("N"), "", 11);
  EXPECT_EQ(NoSep, "a,b");
}

TEST(AStringColumns, GetField) {
  // The answer is the field's offset in the whole text, even when the search begins at nStart:
  // field 0 of "tcp:host" from 2 is "p" at 2. An empty field gives -1 just like a missing one, so
  // unlike with columns the two cannot be told apart.
  struct Case {
    const char* pszText;
    const char* pszSep;
    int n;
    int nStart;
    int nWant;
    const char* pszOut;
  } const aCases[] = {
      {"tcp:host:80", ":", 0, 0, 0, "tcp"},
      {"tcp:host:80", ":", 1, 0, 4, "host"},
      {"tcp:host:80", ":", 2, 0, 9, "80"},
      {"tcp:host:80", ":", 3, 0, -1, ""},
      {"tcp:host:80", ":", -1, 0, -1, "old"}, // a negative index touches nothing
      {"::", ":", 0, 0, -1, ""},
      {"::", ":", 1, 0, -1, ""},
      {"::", ":", 2, 0, -1, ""},
      {"serial:COM1:for:x", ":for:", 0, 0, 0, "serial:COM1"},
      {"serial:COM1:for:x", ":for:", 1, 0, 16, "x"},
      {"tcp:host", ":", 0, 2, 2, "p"},
      {"a;b", ";", 1, 2, -1, ""},
      {"a;b", ";", 0, -5, 0, "a"},
      {"a;b", ";", 0, 99, -1, ""},
      {"a", "abc", 0, 0, 0, "a"}, // the string is shorter than the separator
      {"a;b", "", 0, 0, -1, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszText) + " field " + std::to_string(c.n));
    AString Out("old");
    EXPECT_EQ(AString(c.pszText).GetField(c.pszSep, c.n, &Out, c.nStart), c.nWant);
    EXPECT_EQ(Out, c.pszOut);
  }
  // The output may be null when just the position is wanted.
  EXPECT_EQ(AString("a:b").GetField(":", 1, nullptr), 2);
}

TEST(AStringWords, WordEnd) {
  // The answer is the offset just past the word that begins at nPos. Flags 1 and 2 see a quote
  // that opens the word; 16 and 32 also let an apostrophe or a double quote inside it hide blanks.
  // So in ab"c d" e the word ends at 4 under 11 but at 7 under 32.
  struct Case {
    const char* pszText;
    int nPos;
    unsigned nFlags;
    int nWant;
  } const aCases[] = {
      {"\"a b\" c", 0, 11, 5},
      {"a\\ b", 0, 8, 4}, // an escaped space does not end the word
      {"a\\ b", 0, 0, 2},
      {"\"ab", 0, 11, 3},      // unterminated: to the end
      {"\"ab\"cd", 0, 11, 4},  // the quoted word ends at its closing quote
      {"ab\"c d\"", 0, 11, 4}, // a quote inside a word is plain without 32
      {"ab\"c d\" e", 0, 32, 7},
      {"ab'c d' e", 0, 16, 7},
      {"ab'c d' e", 0, 16 | 4, 7}, // 16 takes precedence over 4
      {"ab'c d' e", 0, 4, 4},      // the apostrophe escapes 'c'
      {"'a b' c", 0, 1 | 4, 5},    // a word opening with an apostrophe is still quoted
      {"\"a\\\" b\" c", 0, 11, 7}, // an escaped quote does not close
      {"a\\", 0, 8, 2},            // an introducer at the end
      {"\"a\\", 0, 11, 3},
      {"ab cd", 3, 11, 5},
      {"ab", 9, 11, 2},
      {"ab", -1, 11, 2},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.nFlags);
    EXPECT_EQ(AString(c.pszText).WordEnd(c.nPos, c.nFlags), c.nWant);
  }
}

TEST(AStringWords, CountAndSelect) {
  // The words come back as one slice of the text, so the blanks between them are kept and those
  // around them are not. The range is cut to the words that exist: two words from -1 cover -1 and
  // 0, which leaves "a". A carriage return does not separate words.
  struct Case {
    const char* pszText;
    int nCount;
    int nFirst, nWords;
    const char* pszWords;
  } const aCases[] = {
      {"x \"a b\" y", 3, 1, 1, "\"a b\""},
      {"\"ab\"cd", 2, 1, 1, "cd"},
      {"  one two", 2, 0, 1, "one"},
      {"a  b   c", 3, 1, AString::AllWords, "b   c"},
      {"a  b   c", 3, -1, 2, "a"},
      {"a  b   c", 3, 5, 1, ""},
      {"a  b   c", 3, 1, 0, ""},
      {"a  b   c", 3, 1, -3, ""},
      {"a  b   c ", 3, 0, AString::AllWords, "a  b   c"},
      {"a  b   c", 3, 1, INT_MAX - 1, "b   c"}, // no overflow near the limit
      {"", 0, 0, 1, ""},
      {" \t\n", 0, 0, AString::AllWords, ""},
      {"a\rb", 1, 0, 1, "a\rb"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AString s(c.pszText);
    EXPECT_EQ(s.CountWords(11), c.nCount);
    EXPECT_EQ(s.Words(c.nFirst, c.nWords, 11), c.pszWords);
  }

  AString s("x y z");
  EXPECT_EQ(s.LastWords(1, 11), "z");
  EXPECT_EQ(s.LastWords(2, 11), "y z");
  EXPECT_EQ(s.LastWords(5, 11), "x y z");
  EXPECT_EQ(s.LastWords(0, 11), "");
  EXPECT_EQ(s.LastWords(-1, 11), "");
  // Even INT_MIN, for which a plain 3 - n would overflow, gives no words.
  EXPECT_EQ(s.LastWords(INT_MIN, 11), "");
}

TEST(AStringWords, PositionsByIndex) {
  AString s("  ab  cd ef ");
  // The words fill offsets 2 to 3, 6 to 7 and 9 to 10. An index past the last word gives the
  // text's length, 12, as its start and its end.
  const int aStart[] = {2, 6, 9, 12, 12};
  const int aEnd[] = {4, 8, 11, 12, 12};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.WordStartByIndex(i, 11), aStart[i]);
    EXPECT_EQ(s.WordEndByIndex(i, 11), aEnd[i]);
  }
  EXPECT_EQ(s.WordStartByIndex(-2, 11), 2);
  EXPECT_EQ(AString("").WordStartByIndex(0, 11), 0);
  EXPECT_EQ(AString("").WordEndByIndex(3, 11), 0);

  // The offset just past a word still belongs to it, so 4 answers 0; 5 lies beyond and answers the
  // following word, 1. After the last word the answer is the number of words, 3.
  struct Case {
    int nPos;
    int nWant;
  } const aIndex[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {12, 3}, {99, 3}};
  for (const Case& c : aIndex) {
    SCOPED_TRACE(c.nPos);
    EXPECT_EQ(s.WordIndexAt(c.nPos, 11), c.nWant);
  }
}

TEST(AStringWords, SplitAndExtract) {
  // The head keeps its leading blanks, and the blank at the cut belongs to neither part. A count
  // equal to the number of words cuts right after the last one and loses the trailing blank, while
  // a larger count returns the text whole.
  struct SplitCase {
    const char* pszText;
    int n;
    const char* pszHead;
    const char* pszTail;
  } const aSplit[] = {
      {" x y ", 1, " x", "y "},
      {" x y ", 2, " x y", ""},
      {" x y ", 5, " x y ", ""},
      {" x y ", 0, "", " x y "},
      {"a \"b c\" d", 2, "a \"b c\"", "d"},
  };
  for (const SplitCase& c : aSplit) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.n);
    AString Head("old"), Tail("old");
    AString(c.pszText).SplitWords(c.n, &Head, &Tail, 11);
    EXPECT_EQ(Head, c.pszHead);
    EXPECT_EQ(Tail, c.pszTail);
  }
  AString Self("a b c");
  Self.SplitWords(1, &Self, nullptr, 11); // the head may be the string itself
  EXPECT_EQ(Self, "a");

  // What is left is the part before, one blank and the part after, even if a part is empty: taking
  // word 0 leaves " b c d", and an index past the end leaves the text with a blank added.
  struct ExtractCase {
    int nFirst, nCount;
    const char* pszTaken;
    const char* pszLeft;
  } const aExtract[] = {
      {0, 1, "a", " b c d"},  {3, 1, "d", "a b c "},
      {1, 2, "b c", "a d"},   {1, AString::AllWords, "b c d", "a "},
      {6, 1, "", "a b c d "}, {2, INT_MAX - 1, "c d", "a b "},
  };
  for (const ExtractCase& c : aExtract) {
    SCOPED_TRACE(c.nFirst);
    AString s("a b c d");
    EXPECT_EQ(s.ExtractWords(c.nFirst, c.nCount, 11), c.pszTaken);
    EXPECT_EQ(s, c.pszLeft);
  }
}

TEST(AStringReplace, ReplaceAndCount) {
  // In these rows flag 1 replaces the match at the start and flag 2 the one at the end. With both
  // bits, "aa" is replaced where it is the whole text, but "aaa" stays as it is.
  struct Case {
    const char* pszText;
    const char* pszFind;
    const char* pszRepl;
    unsigned nFlags;
    const char* pszWant;
  } const aCases[] = {
      {"#1#", "#", "%u", 0, "%u1%u"},
      {"#1#", "#", "%u", 1, "%u1#"},
      {"#1#", "#", "%u", 2, "#1%u"},
      {"aaa", "aa", "b", 0, "ba"}, // the scan resumes after a replacement
      {"aaa", "aa", "b", 3, "aaa"},
      {"aa", "aa", "b", 3, "b"},
      {"a\r\nb\r\n", "\r", "", 0, "a\nb\n"},
      {"x<comma>y", "<comma>", ",", 0, "x,y"},
      {"aAa", "A", "b", 0, "aba"}, // case matters
      {"abc", "", "x", 0, "abc"},
      {"abc", nullptr, "x", 0, "abc"},
      {"ab", "b", "bb", 0, "abb"}, // the replacement is never searched
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    SCOPED_TRACE(c.nFlags);
    AString s(c.pszText);
    EXPECT_EQ(s.Replace(c.pszFind, c.pszRepl, c.nFlags), c.pszWant);
    if (c.nFlags == 0) {
      EXPECT_EQ(AString::ReplaceAll(s, c.pszFind, c.pszRepl), c.pszWant);
    }
    // Replace and ReplaceAll answer a new string, so the source must still hold its old text.
    EXPECT_EQ(s, c.pszText);
  }

  EXPECT_EQ(AString("aaaa").Count("aa"), 2);
  // Matches do not overlap: after the one at 0 the count goes on at 2, where a single "a" is left.
  EXPECT_EQ(AString("aaa").Count("aa"), 1);
  EXPECT_EQ(AString("a").Count("aa"), 0);
  EXPECT_EQ(AString("abc").Count(""), 0);
  EXPECT_EQ(AString("a,b,c").Count(","), 2);
}

TEST(AStringReplace, SplitAt) {
  // The cut is made at the first match, so a later "=" stays in the second part. Without a match
  // the whole text goes to the first part and the second is emptied, which the "old" contents make
  // visible.
  struct Case {
    const char* pszText;
    const char* pszFind;
    const char* pszBefore;
    const char* pszAfter;
  } const aCases[] = {
      {"key=value=x", "=", "key", "value=x"},
      {"key", "=", "key", ""},
      {"a::b", "::", "a", "b"},
      {"abc", "", "", "abc"}, // the empty text is found at 0
      {"", "=", "", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AString Before("old"), After("old");
    AString(c.pszText).SplitAt(c.pszFind, &Before, &After);
    EXPECT_EQ(Before, c.pszBefore);
    EXPECT_EQ(After, c.pszAfter);
  }
  AString Self("k=v");
  // The text is also the target of its own second part, so that part must survive the overwriting;
  // null drops the first one.
  Self.SplitAt("=", nullptr, &Self);
  EXPECT_EQ(Self, "v");
}
