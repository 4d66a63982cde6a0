#include "lib/Regex.h"

#include <gtest/gtest.h>

#include <string>

// Compiling patterns: syntax messages, the compiled form, escape sequences, sets and the caches.
// The reserved bytes 0xE0, 0xE1 and 0xE2 are written \340, \341 and \342: an octal escape ends
// after three digits, so it can stand right before a letter or digit.

namespace {

std::string Bytes(const AString& S) {
  return std::string(S.pText, size_t(S.nLength));
}

TEST(RegexCompile, CompiledFormAndSyntaxErrors) {
  struct Case {
    const char* pszPattern;
    char cEscape;
    const char* pszCompiled; // "" when compiling fails
    const char* pszErrors;
  } const aCases[] = {
      // The compiled form: 0xE0, escapes as 0xE2, top-level '|' as 0xE1.
      {"", '\'', "\340", ""},
      {"*.mo", '\\', "\340*.mo", ""},
      {"a|b", '\'', "\340a\341b", ""},
      {"(a|b)c", '\'', "\340(a|b)c", ""},
      {"a\\?", '\\', "\340a\342?", ""},
      {"it''s|x", '\'', "\340it\342's\341x", ""}, // an escaped escape character stays plain
      {"a'|b", '\'', "\340a\342|b", ""},          // an escaped '|' separates nothing
      {"[|]|{a|b}|<1|2>|$c1)|x", 0, "\340[|]\341{a|b}\341<1|2>\341$c1)\341x",
       ""},                                        // '|' inside constructs stays
      {"[a\\]]|b", '\\', "\340[a\342]]\341b", ""}, // an escaped ']' does not close a set
      {"'x41'|", '\'', "\340\342x41\342|", ""},
      // Unbalanced brackets.
      {"(abc", '\'', "", "Missing closing ')' for '(' at '(abc'\n"},
      {"((a", '\'', "", "Missing closing ')' for '(' at '(a'\n"}, // the innermost is named
      {"(()", '\'', "", "Missing closing ')' for '(' at '(()'\n"},
      {"{a", '\'', "", "Missing closing '}' for '{' at '{a'\n"},
      {"<3a", '\'', "", "Missing closing '>' for '<' at '<3a'\n"},
      {"[ab", '\'', "", "Missing closing ']' for '[' at '[ab'\n"},
      {"[a\\]", '\\', "", "Missing closing ']' for '[' at '[a\\]'\n"},
      {"abc)", '\'', "", "Too many ')'s at ')'\n"},
      {"a}b", '\'', "", "Too many '}'s at '}b'\n"},
      {"(a]", '\'', "", "Found ']' when looking for a ')' at ']'\n"},
      {"<1(a>)", '\'', "", "Found '>' when looking for a ')' at '>)'\n"},
      {"a')", '\'', "\340a\342)", ""}, // escaped closers are plain
      // "$" specifications.
      {"$x", '\'', "", "Illegal character 'x' for character check at 'x'\n"},
      {"a$", '\'', "", "Illegal character '' for character check at ''\n"},
      {"$^uz", '\'', "", "Illegal character 'z' for character check at '^uz'\n"},
      {"$c12x", '\'', "", "Illegal character 'x' for bracket count check at 'c12x'\n"},
      {"$rq", '\'', "", "Illegal character 'q' for bracket count reset at 'rq'\n"},
      {"$^ua$ld$c-3]$r}$*$<$>", '\'', "\340$^ua$ld$c-3]$r}$*$<$>", ""},
      // The marker bytes of compiled patterns are refused wherever they stand.
      {"a\340b", '\'', "", "Reserved character 0xE0 at '\340b'\n"},
      {"x|\341", 0, "", "Reserved character 0xE1 at '\341'\n"},
      {"[\342]", '\\', "", "Reserved character 0xE2 at '\342]'\n"},
      {"(\342", '\'', "", "Reserved character 0xE2 at '\342'\n"}, // before any syntax error
      {"\337\343", '\'', "\340\337\343", ""},                     // the bytes around them are plain
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPattern);
    AString Errors;
    const AString Compiled = RegexCompile(AString(c.pszPattern), Errors, c.cEscape);
    EXPECT_EQ(Bytes(Compiled), c.pszCompiled);
    EXPECT_EQ(Bytes(Errors), c.pszErrors);
  }
}

TEST(RegexCompile, ShortFormsAndAFullReport) {
  AString Errors;
  EXPECT_EQ(Bytes(RegexCompile(AString("a''|b"), Errors)), "\340a\342'\341b");
  EXPECT_EQ(Bytes(RegexCompile(AString("a\\|b"), '\\')), "\340a\342|b");
  EXPECT_EQ(Bytes(RegexCompileFilePattern(AString("x\\*|y"))), "\340x\342*\341y");
  EXPECT_EQ(Bytes(RegexCompileFilePattern(AString("(x"))), "");
  EXPECT_EQ(Errors.nLength, 0);

  // A report that already holds a message fails the compile at once and gains nothing.
  AString Full("earlier\n");
  EXPECT_EQ(RegexCompile(AString("a"), Full, '\'').nLength, 0);
  EXPECT_EQ(Full, "earlier\n");
}

TEST(RegexCompile, DeepNestingIsScannedWithoutRecursion) {
  const int nDepth = 200000;
  std::string Balanced(size_t(nDepth), '(');
  Balanced += 'a';
  Balanced += std::string(size_t(nDepth), ')');
  AString Errors;
  EXPECT_EQ(RegexCompile(AString(Balanced.c_str()), Errors).nLength, int(Balanced.size()) + 1);
  EXPECT_EQ(Errors.nLength, 0);

  const std::string Open(size_t(nDepth), '{');
  EXPECT_EQ(RegexCompile(AString(Open.c_str()), Errors).nLength, 0);
  EXPECT_EQ(Bytes(Errors), "Missing closing '}' for '{' at '{'\n");
}

TEST(RegexCompile, PatternPredicates) {
  struct Case {
    const char* pszPattern;
    bool bCompiled, bNegated, bMatchAll;
  } const aCases[] = {
      {"", false, false, false},         {"*", false, false, true},
      {"#?", false, false, true},        {"\340*", true, false, true},
      {"\340#?", true, false, true},     {"\340", true, false, false},
      {"\340~*.bak", true, true, false}, {"~*.bak", false, false, false},
      {"**", false, false, false},       {"\340#?x", true, false, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPattern);
    const AString Pattern(c.pszPattern);
    EXPECT_EQ(RegexIsCompiled(Pattern), c.bCompiled);
    EXPECT_EQ(RegexIsNegated(Pattern), c.bNegated);
    EXPECT_EQ(RegexIsMatchAll(Pattern), c.bMatchAll);
  }
}

TEST(RegexReadEscape, Sequences) {
  struct Case {
    const char* pszText;
    int nByte;
    int nUsed;
  } const aCases[] = {
      {"n", 10, 1},       {"r", 13, 1},     {"t", 9, 1},  {"x41z", 0x41, 3},
      {"X7fff", 0x7F, 3}, {"x4g", 4, 2},    {"xg", 0, 1}, {"65a", 65, 2},
      {"300", 44, 3},     {"1234", 123, 3}, {"0", 0, 1},  {"012", 0, 1},
      {"q", 'q', 1},      {"'", '\'', 1},   {"", 0, 0},   {"\342", 0xE2, 1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    int nPos = 0;
    EXPECT_EQ(RegexReadEscape(c.pszText, nPos), c.nByte);
    EXPECT_EQ(nPos, c.nUsed);
  }
}

TEST(RegexCompileClass, MembershipTables) {
  struct Case {
    const char* pszSet; // the text after '['
    bool bCaseSensitive;
    const char* pszIn;
    const char* pszOut;
    int nUsed;
  } const aCases[] = {
      {"abc]", true, "abc", "dA", 4},
      {"a-c-e]x", true, "abcde", "fA-", 6}, // a range goes on from its upper end
      {"e-a]", true, "abcde", "f", 4},      // endpoints in either order
      {"a-c]", false, "abcABC", "dD", 4},
      {"^a]", true, "bA\x01\xFF", "a", 3},
      {"^a-c]", false, "dZ", "aBc", 5},
      {"a\342-z]", true, "a-z", "m", 5}, // an escaped '-' is a member
      {"\342]]", true, "]", "a", 3},
      {"\342x41-\342x43]", true, "ABC", "D", 10}, // escaped endpoints
      {"a-]", true, "]^_`a", "b\\", 3},           // a range up to the ']' that ends it
      {"\3420a]", true, "a", "", 4},              // NUL is never a member
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszSet);
    uint8_t aTable[256];
    const std::string Text = std::string("[") + c.pszSet;
    int nPos = 1;
    AString Errors;
    ASSERT_TRUE(RegexCompileClass(Text.c_str(), nPos, &Errors, aTable, c.bCaseSensitive));
    EXPECT_EQ(nPos, 1 + c.nUsed);
    for (const char* p = c.pszIn; *p != 0; p++) {
      EXPECT_EQ(aTable[uint8_t(*p)], 1) << "member " << *p;
    }
    for (const char* p = c.pszOut; *p != 0; p++) {
      EXPECT_EQ(aTable[uint8_t(*p)], 0) << "not a member " << *p;
    }
    EXPECT_EQ(aTable[0], 0);
    EXPECT_EQ(Errors.nLength, 0);
  }

  uint8_t aTable[256];
  int nPos = 1;
  AString Errors;
  EXPECT_FALSE(RegexCompileClass("[ab-", nPos, &Errors, aTable, true));
  EXPECT_EQ(Errors, "Unterminated class at '[ab-'\n");
  EXPECT_EQ(nPos, 1);
}

TEST(RegexCompileClass, CacheKeepsCaseModesApart) {
  uint8_t aTable[256];
  int nPos = 1;
  ASSERT_TRUE(RegexCompileClass("[Q-S]", nPos, nullptr, aTable, false));
  EXPECT_EQ(aTable[uint8_t('r')], 1);
  EXPECT_TRUE(RegexClassCacheHolds(AString("Q-S]"), false));
  EXPECT_FALSE(RegexClassCacheHolds(AString("Q-S]"), true));

  // The same set text, case-sensitive: built anew, never the folded table.
  nPos = 1;
  ASSERT_TRUE(RegexCompileClass("[Q-S]", nPos, nullptr, aTable, true));
  EXPECT_EQ(aTable[uint8_t('r')], 0);
  EXPECT_EQ(aTable[uint8_t('R')], 1);
  EXPECT_TRUE(RegexClassCacheHolds(AString("Q-S]"), true));
  EXPECT_TRUE(RegexClassCacheHolds(AString("Q-S]"), false));
}

TEST(RegexCompileClass, CacheReplacesTheLeastRecentlyUsedSet) {
  // 21 sets of our own, touching the first again before the last: the second one goes.
  auto Use = [](int i) {
    const std::string Set = "[lru" + std::to_string(i) + "]";
    uint8_t aTable[256];
    int nPos = 1;
    EXPECT_TRUE(RegexCompileClass(Set.c_str(), nPos, nullptr, aTable, true));
    EXPECT_EQ(aTable[uint8_t('u')], 1);
  };
  auto Holds = [](int i) {
    return RegexClassCacheHolds(AString(("lru" + std::to_string(i) + "]").c_str()), true);
  };
  for (int i = 0; i < 20; i++) {
    Use(i);
  }
  for (int i = 0; i < 20; i++) {
    EXPECT_TRUE(Holds(i)) << i;
  }
  Use(0);
  Use(20);
  EXPECT_TRUE(Holds(0));
  EXPECT_FALSE(Holds(1));
  EXPECT_TRUE(Holds(20));
}

TEST(RegexPrepare, EscapesAlternativesAndTheCache) {
  AString Errors;
  EXPECT_EQ(Bytes(RegexPrepare(AString("a|b"), &Errors, 0)), "a\341b");
  EXPECT_EQ(Bytes(RegexPrepare(AString("a|b"), &Errors, 0)), "a\341b"); // from the cache
  EXPECT_EQ(Bytes(RegexPrepare(AString("a\\\\|b"), &Errors, '\\')), "a\342\\\341b");
  EXPECT_EQ(Bytes(RegexPrepare(AString("\342|(|)"), &Errors, 0)), "\342|(|)");
  EXPECT_EQ(Errors.nLength, 0);

  // More different texts than the cache holds still prepare correctly.
  for (int i = 0; i < 45; i++) {
    const std::string N = std::to_string(i % 23);
    const AString Prepared = RegexPrepare(AString(("x" + N + "|y" + N).c_str()), &Errors, 0);
    EXPECT_EQ(Bytes(Prepared), "x" + N + "\341y" + N);
  }

  // An inside that does not scan is reported, every time.
  for (int i = 0; i < 2; i++) {
    AString Report;
    RegexPrepare(AString("(a]|b"), &Report, 0);
    EXPECT_EQ(Report, "Found ']' when looking for a ')' at ']|b'\n");
  }
}

} // namespace
