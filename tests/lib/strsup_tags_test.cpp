/*
 * Checks how AString reads and writes tagged or delimited text, and how it converts text and
 * numbers, plus the free function CompletePrefix. The tag and delimiter searches return the offset
 * where the content begins, or -1, and hand the content back through an optional output string.
 * Output variables are preloaded with marker values such as "stale" or 77, so a row shows whether
 * a failed call cleared them or left them alone. The conversion tests compare complete results,
 * including limits where a count or a scale can go no further.
 */
#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

TEST(TaggedText, GetTag) {
  struct Case {
    const char* pszText;
    const char* pszName;
    int nFrom;
    // The offset of the content, not of the tag: in "<a>1</a><b>2</b>" the tag b starts at 8 and
    // its content at 11.
    int nWant;
    const char* pszContent;
  } const aCases[] = {
      {"<a>1</a><b>2</b>", "a", 0, 3, "1"},
      {"<a>1</a><b>2</b>", "b", 0, 11, "2"},
      {"<a>1</a><a>2</a>", "a", 3, 11, "2"}, // the first start tag lies before from
      {"<ab>1</ab>", "a", 0, -1, ""},
      {"<a>open", "a", 0, -1, ""},
      {"<a >s</a>", "a", 0, 4, "s"},
      {"<a x='1>2'>c</a>", "a", 0, 11, "c"},       // '>' inside a quoted value
      {"<a x=\"q\\\"'>\">v</a>", "a", 0, 13, "v"}, // escaped quote inside quotes
      {"<a>x</a>", "a", 99, -1, ""},
      // The end tag is searched for after the attributes, so one inside a quoted value is not
      // taken for the element's end and the content never has a negative length.
      {"<a x='</a>'>c</a>", "a", 0, 12, "c"},
      {"<a x='</a>'>c", "a", 0, -1, ""},
      {"<a x='never closed", "a", 0, -1, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    // The old text must be gone even when no tag is found.
    AString out("stale");
    EXPECT_EQ(AString(c.pszText).GetTag(c.pszName, &out, c.nFrom), c.nWant);
    EXPECT_EQ(out, c.pszContent);
  }
  EXPECT_EQ(AString("<a>1</a>").GetTag("a", nullptr, 0), 3);
}

TEST(TaggedText, SetTag) {
  struct Case {
    const char* pszText;
    // True means that existing content was replaced. False is not a failure: the complete element
    // was appended because no bare start tag with an end tag was found.
    bool bWant;
    const char* pszWant;
  } const aCases[] = {
      {"<a>old</a>tail", true, "<a>NEW</a>tail"},
      {"x", false, "x<a>NEW</a>"},
      {"<a>old", false, "<a>old<a>NEW</a>"},
      {"<a k='v'>old</a>", false, "<a k='v'>old</a><a>NEW</a>"}, // attributes not recognised
      {"<a></a>", true, "<a>NEW</a>"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AString s(c.pszText);
    EXPECT_EQ(s.SetTag("a", "NEW", 0), c.bWant);
    EXPECT_EQ(s, c.pszWant);
  }
  AString s("[x]");
  // This form takes the markers literally instead of building them from a name, and empty content
  // is a valid replacement.
  EXPECT_TRUE(s.SetTagContent("[", "]", "", 0));
  EXPECT_EQ(s, "[]");
}

TEST(TaggedText, TagsToLines) {
  struct Case {
    const char* pszText;
    const char* pszWant;
  } const aCases[] = {
      {"text<b>more</b>tail", "text\n<b>\nmore\n</b>\ntail\n"},
      {"<a><b>", "<a>\n<b>\n"},
      {"plain", "plain\n"},
      {"", ""},
      {"<a t='>'>x", "<a t='>'>\nx\n"},   // '>' inside quotes stays in the tag
      {"<a t=\\>x>y", "<a t=\\>x>\ny\n"}, // a backslash makes the '>' plain
      {"a<open", "a\n<open\n"},           // an unclosed tag runs to the end
      {"<a\\", "<a\\\n"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    // Tags and the text runs between them each become a line with its own line feed, so the result
    // ends in one unless the input is empty.
    EXPECT_EQ(AString(c.pszText).TagsToLines(), c.pszWant);
  }
}

TEST(TaggedText, Delimited) {
  struct Case {
    const char* pszText;
    int nFrom;
    // A start of 2 lies behind the first bracket at 1, so the second one at 7 is used and the
    // content starts at 8. For "[]" the result is 1 with length 0, which keeps empty content apart
    // from the -1 of a failure.
    int nWant;
    int nWantLength;
    const char* pszWant;
  } const aCases[] = {
      {"x[abc]y[de]", 0, 2, 3, "abc"}, {"x[abc]y[de]", 2, 8, 2, "de"}, {"[]", 0, 1, 0, ""},
      {"x[abc", 0, -1, -1, ""},        {"xabc]", 0, -1, -1, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszText) + " from " + std::to_string(c.nFrom));
    AString s(c.pszText);
    int nLength = 77;
    EXPECT_EQ(s.FindDelimited("[", "]", c.nFrom, &nLength), c.nWant);
    if (c.nWant >= 0) {
      EXPECT_EQ(nLength, c.nWantLength);
    } else {
      EXPECT_EQ(nLength, 77); // left alone on failure
    }
    AString out("stale");
    // The marker is set again because this method behaves differently on failure: it writes -1 to
    // the length and empties the output, where FindDelimited touches nothing.
    nLength = 77;
    EXPECT_EQ(s.GetDelimited("[", "]", &out, c.nFrom, &nLength), c.nWant);
    EXPECT_EQ(out, c.pszWant);
    EXPECT_EQ(nLength, c.nWantLength);
    EXPECT_EQ(s.Delimited("[", "]", c.nFrom, nullptr), c.pszWant);
  }
}

TEST(TextConversions, ExpandTabs) {
  struct Case {
    const char* pszText;
    // A tab fills up to the next multiple of the width and yields at least one space: after "abcd"
    // with width 4 the column is already at a stop, so four spaces follow. In "ab\ncd" the line
    // feed makes the column 5, and three spaces lead to 8.
    int nWidth;
    const char* pszWant;
  } const aCases[] = {
      {"a\tb", 4, "a   b"},
      {"abcd\tx", 4, "abcd    x"},
      {"ab\ncd\tx", 4, "ab\ncd   x"}, // the line feed counts as a column
      {"\t\t", 2, "    "},
      {"a\tb", 0, "a b"}, // no tab stops: one space
      {"", 4, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).ExpandTabs(c.nWidth), c.pszWant);
  }
}

TEST(TextConversions, NameCase) {
  struct Case {
    const char* pszText;
    const char* pszCaps;       // UnderscoreToCaps
    // An underscore goes before each capital, also the first, and existing underscores stay. The
    // two conversions are therefore not inverse: "FooBar" becomes "_FOO_BAR".
    const char* pszUnderscore; // CapsToUnderscore
  } const aCases[] = {
      {"foo_bar", "FooBar", "FOO_BAR"}, {"_x", "X", "_X"},
      {"a__b", "AB", "A__B"},           {"fooBar", "FooBar", "FOO_BAR"},
      {"FooBar", "FooBar", "_FOO_BAR"}, {"ABC", "ABC", "_A_B_C"},
      {"x1_2y", "X12y", "X1_2Y"},       {"", "", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).UnderscoreToCaps(), c.pszCaps);
    EXPECT_EQ(AString(c.pszText).CapsToUnderscore(), c.pszUnderscore);
  }
}

TEST(TextConversions, AppendRepeated) {
  AString s("x");
  // The method returns the string itself, not a copy, which the chained calls below rely on.
  EXPECT_EQ(&s.AppendRepeated("ab", 3), &s);
  EXPECT_EQ(s, "xababab");
  s.AppendRepeated("ab", 0).AppendRepeated("ab", -4).AppendRepeated("", 5).AppendRepeated(nullptr,
                                                                                          2);
  EXPECT_EQ(s, "xababab");
  // A count whose product with the length cannot be held is refused, not wrapped.
  s.AppendRepeated("abcdefgh", 0x7FFFFFFF);
  EXPECT_EQ(s, "xababab");
  AString big;
  big.AppendRepeated("0123456789", 100000);
  EXPECT_EQ(big.nLength, 1000000);
  // Eleven characters reach across the seam between the last two copies.
  EXPECT_EQ(big.Right(11), "90123456789");
}

TEST(TextConversions, FormatSiPrefix) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double dValue;
    // The value is printed with nDecimals digits, then trailing zeros are cut down to nMin: 0.0012
    // scales to 1.2, prints as "1.200" and ends as "1.20m". Scaling stops at the outermost
    // prefixes, so 1e20 becomes 100000000T and 1e-20 rounds to "0f".
    unsigned nMin, nDecimals;
    double dBase;
    const char* pszWant;
  } const aCases[] = {
      {1234.5678, 0, 3, 1000, "1.235k"},
      {1.5, 0, 3, 1000, "1.5"},
      {1000, 0, 3, 1000, "1k"},
      {2.5e-7, 0, 3, 1000, "250n"},
      {0.001234, 2, 3, 1000, "1.234m"},
      {0.0012, 2, 3, 1000, "1.20m"}, // trimmed down to the minimum only
      {-4321, 0, 3, 1000, "-4.321k"},
      {1e20, 0, 0, 1000, "100000000T"},
      {1e-20, 0, 3, 1000, "0f"},
      {0, 0, 3, 1000, "0"},
      {999999.9, 0, 3, 1000, "1000k"}, // a print that reaches 1000 is not scaled again
      {1000, 0, 3, 1024, "1000"},
      {2048, 0, 1, 1024, "2k"},
      {5e-15, 0, 1, 1000, "5f"},
      // Values and bases without powers to step through print unscaled.
      {inf, 0, 3, 1000, "inf"},
      {-inf, 0, 3, 1000, "-inf"},
      {std::nan(""), 0, 3, 1000, "nan"},
      {1234.5, 0, 2, 1, "1234.5"},
      {1234.5, 0, 2, 0.5, "1234.5"},
      {1234.5, 0, 2, -10, "1234.5"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_EQ(AString::FormatSiPrefix(c.dValue, c.nMin, c.nDecimals, c.dBase), c.pszWant);
  }
}

TEST(TextConversions, FormatSiPrefixIgnoresTheLocale) {
  const char* pszOld = setlocale(LC_NUMERIC, nullptr);
  // The pointer from setlocale may be invalidated by the next call, so the name is copied before
  // the locale changes.
  std::string old = pszOld != nullptr ? pszOld : "C";
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no comma locale installed";
  }
  // With a decimal comma in force, a plain printf-style conversion would give "1,235".
  EXPECT_EQ(AString::FormatSiPrefix(1234.5678, 0, 3, 1000), "1.235k");
  // The locale belongs to the whole process, so it has to be put back for later tests. The
  // non-fatal check above lets control get here even when it fails.
  setlocale(LC_NUMERIC, old.c_str());
}

TEST(TextConversions, CompletePrefix) {
  struct Case {
    std::initializer_list<const char*> strings;
    const char* pszPrefix;
    // The beginning shared by the matching strings, compared without case and spelled as in the
    // first of them: "Apple", "apricot" and "APPLES" give "Ap", and "Banana" has no influence. The
    // result can be shorter than the prefix, as "a" for "abx" shows.
    const char* pszWant;
  } const aCases[] = {
      {{"Apple", "apricot", "Banana", "APPLES"}, "ap", "Ap"},
      {{"Hello", "help", "HELIX"}, "he", "Hel"},
      {{"a", "abc", "abd"}, "abx", "a"},
      {{"one", "two"}, "x", ""},
      {{"Same"}, "s", "Same"},
      {{}, "x", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPrefix);
    AList list;
    for (const char* psz : c.strings) {
      list.Append(new AString(psz));
    }
    // The function gets the first entry, not the list, and has to follow the links from there.
    EXPECT_EQ(CompletePrefix(static_cast<AString*>(list.GetFirst()), AString(c.pszPrefix)),
              c.pszWant);
  }
}
