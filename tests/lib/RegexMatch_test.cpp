/*
 * Checks the pattern matcher from end to end: whether patterns match, which captures they leave,
 * how templates expand them, and how hopeless searches are cut short. RegexTest only answers yes
 * or no, RegexMatchCaptures fills a list it first resets, and RegexMatch appends to the caller's
 * list and writes messages to a report that must be empty on entry. Patterns can be given as plain
 * text or compiled first, and the two treat bars and escapes differently. Captures refer to the
 * subject by start and length, so expanding them needs the subject again.
 */
#include "lib/Regex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/DataList.h"

// Matching, captures and replacement.

namespace {

const char kTooComplex[] = "Pattern too complex to match\n";

// Takes the length from the string itself, so a zero byte in the text would show up in a
// comparison instead of ending it.
std::string Bytes(const AString& S) {
  return std::string(S.pText, size_t(S.nLength));
}

// A copy of a capture by value, so that lists can be compared whole and looked at after the
// originals are deleted.
struct Captured {
  std::string Name;
  int nStart;
  int nLength;
  bool operator==(const Captured& o) const {
    return Name == o.Name && nStart == o.nStart && nLength == o.nLength;
  }
};

std::vector<Captured> CapturesOf(const ADataList& List) {
  std::vector<Captured> Result;
  for (int i = 0; i < List.Count(); i++) {
    // The list stores untyped pointers, so this may only be used on lists that hold nothing but
    // RegexCapture objects.
    const RegexCapture* p = static_cast<const RegexCapture*>(List[unsigned(i)]);
    Result.push_back({p->pText, p->nStart, p->nLength});
  }
  return Result;
}

// googletest finds this function through the namespace of Captured and uses it to print lists that
// differ.
void PrintTo(const Captured& c, std::ostream* os) {
  *os << "{\"" << c.Name << "\", " << c.nStart << ", " << c.nLength << "}";
}

// The language, through RegexTest: plain patterns compiled with the apostrophe as escape.
TEST(RegexMatch, Language) {
  struct Case {
    // A count stands before the item it repeats. A single number is only a minimum, so <3>a
    // accepts five a's; <-2>a is only a maximum; and a reversed range such as <3,2>a acts like 2
    // to 3.
    const char* pszPattern;
    // For the balanced construct, &a:-:b: wants as many b's after the centre as a's before it, and
    // at least one: aa-bb matches, while a-bb and a lone - do not.
    const char* pszSubject;
    // In the cases with top-level alternatives the first one that matches decides, and a negated
    // one decides for false: ~ab*|a* rejects abc although a* would accept it. If none matches, the
    // last one decides: a.txt passes ~*.bak|~*.tmp, but xyz fails ~ab*|a*.
    bool bWant;
  } const aCases[] = {
      // Wildcards.
      {"*", "", true},
      {"#?", "", true},
      {"*", "any text", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"*.mo", "fr.mo", true},
      {"*.mo", "fr.mo.bak", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"", "", true},
      {"", "a", false},
      // Repetition counts.
      {"<2-3>a", "a", false},
      {"<2-3>a", "aa", true},
      {"<2-3>a", "aaa", true},
      {"<2-3>a", "aaaa", false},
      {"<3>a", "aaa", true},
      {"<3>a", "aaaaa", true},
      {"<3>a", "aa", false},
      {"<3,2>a", "aa", true},
      {"<3,2>a", "aaaa", false},
      {"< 2 : 3 >a", "aaa", true},
      {"<\t0x2-0x3\t>a", "aaa", true},
      {"<-2>a", "aa", true},
      {"<-2>a", "aaa", false},
      {"<*>a", "aaa", true},
      {"<*>a", "aab", false},
      {"<1-*>a", "aaaa", true},
      {"<0>a", "", true},
      {"@$d", "2024", true},
      {"@$d", "", false},
      {"@$d", "12a", false},
      {"#a", "", true},
      {"#(ab)", "abab", true},
      {"#(ab)", "aba", false},
      {"@[0-9]", "123", true},
      {"#'*", "***", true},
      {"#'*", "**x", false},
      {"x#", "x", true},
      {"x#", "xy", false},
      {"#*a", "aaa", true},
      {"@*?b", "ab", true},
      {"#$p", ".,;:!?-~ '\"", true},
      {"<2>{a}b", "aab", true},
      // Sets.
      {"[a-c-e]", "d", true},
      {"[a-c-e]", "f", false},
      {"[^a]", "b", true},
      {"[^a]", "a", false},
      {"[^a]", "", false},
      {"[a'-z]", "-", true},
      {"[a'-z]", "m", false},
      {"[']]", "]", true},
      {"x[]y", "x]y", false},
      // Named classes and positions.
      {"$ua", "A", true},
      {"$ua", "7", true},
      {"$ua", "a", false},
      {"$la", "A", false},
      {"$la", "a", true},
      {"$^d", "x", true},
      {"$^d", "5", false},
      {"$^d", "", false},
      {"$a", "_", false},
      {"$a", "\xC3", false},
      {"$^a", "\xC3", true},
      {"$w", "-", true},
      {"$w", "'", true},
      {"$w", "_", false},
      {"$s", "\t", true},
      {"$s", "\v", false},
      {"$p", "~", true},
      {"$p", "a", false},
      {"$q", "\"", true},
      {"$q", "`", false},
      {"$ll", "a", false},
      {"$uu", "A", false},
      {"$^ll", "a", true},
      {"$b*", "ab", true},
      {"a$b*", "ab", false},
      {" $b*", " x", true},
      {"-$b*", "-x", false},
      {"*$e?", "ab!", true},
      {"*$e?", "abc", false},
      {"*$e", "it'", true},
      {"abc$>", "abc", true},
      {"$<abc", "abc", true},
      {"a$<b", "ab", false},
      {"a$>b", "ab", false},
      {"ab$*", "abcdef", true},
      {"ab$*", "a", false},
      // Choices and top-level alternatives.
      {"a|b", "a", true},
      {"a|b", "b", true},
      {"a|b", "ab", false},
      {"a|b", "a|b", false},
      {"(a|b)c", "ac", true},
      {"(a|b)c", "bc", true},
      {"(a|b)c", "cc", false},
      {"(a|)b", "b", true},
      {"(a|(b|c)d)e", "cde", true},
      {"x(a'|b)", "xa|b", true},
      // Negation.
      {"~*.bak", "a.txt", true},
      {"~*.bak", "a.bak", false},
      {"~*.bak|~*.tmp", "a.tmp", false},
      {"~*.bak|~*.tmp", "a.txt", true},
      {"a*|~ab*", "abc", true},
      {"~ab*|a*", "abc", false},
      {"~ab*|a*", "xyz", false},
      {"x(~a)", "xb", true},
      {"x(~a)", "xa", false},
      // Balanced constructs.
      {"&a:-:b:", "a-b", true},
      {"&a:-:b:", "aa-bb", true},
      {"&a:-:b:", "a-bb", false},
      {"&a:-:b:", "-", false},
      {"&*a:#?:b:", "aaxbb", true},
      {"&'(:x:'):", "((x))", true},
      {"&a:-:b:!", "aa-bb!", true},
      // Bracket counts: brackets met by '*', '?', literals and escapes are counted.
      {"'(*$c0)", "(a(b)c)", true},
      {"'(*$c0)", "(a)b)", false},
      {"'(*$c-1)", "(x)", false},
      {"'(*$r)$c-1)", "(x)", true},
      {"$c-1)", ")", true},
      {"'[$c1]", "[]", false},
      {"'[$c0]", "[]", true},
      {"$c0x", "x", false},
      // Escapes.
      {"it''s", "it's", true},
      {"it''s", "it''s", false},
      {"'x41", "A", true},
      {"'n", "\n", true},
      {"'65'x42", "AB", true},
      {"'*", "*", true},
      {"'*", "x", false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszPattern) + " on " + c.pszSubject);
    EXPECT_EQ(RegexTest(AString(c.pszSubject), AString(c.pszPattern)), c.bWant);
  }
}

TEST(RegexMatch, CaseModes) {
  struct Case {
    const char* pszPattern;
    const char* pszSubject;
    // Ignoring case widens a set before it is negated, so [^a] rejects A only in that mode. The
    // class $la does not follow the mode: it rejects A in both.
    bool bSensitive, bInsensitive;
  } const aCases[] = {
      {"*.mo", "fr.MO", false, true}, {"*.mo", "fr.mo", true, true},
      {"[a-c]", "B", false, true},    {"[^a]", "A", true, false},
      {"'x61", "A", false, true},     {"$la", "A", false, false},
      {"(x|y)z", "YZ", false, true},  {"&a:-:b:", "Aa-bB", false, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszPattern) + " on " + c.pszSubject);
    EXPECT_EQ(RegexTest(AString(c.pszSubject), AString(c.pszPattern), true, '\''), c.bSensitive);
    EXPECT_EQ(RegexTest(AString(c.pszSubject), AString(c.pszPattern), false, '\''), c.bInsensitive);
  }
}

// A set's table built ignoring case must never answer for a case-sensitive match of the same
// set, nor the reverse.
TEST(RegexMatch, SetsAreNotSharedBetweenCaseModes) {
  // The second round repeats the calls after both modes have run, so a table left over from either
  // mode would be caught.
  for (int nRound = 0; nRound < 2; nRound++) {
    EXPECT_FALSE(RegexTest(AString("K"), AString("[jk]"), true, '\''));
    EXPECT_TRUE(RegexTest(AString("K"), AString("[jk]"), false, '\''));
    EXPECT_FALSE(RegexTest(AString("K"), AString("[jk]"), true, '\''));
  }
}

TEST(RegexMatch, FilePatternsUseTheBackslash) {
  // In the C++ text the backslash is doubled; the pattern is a, backslash, question mark. Once
  // compiled it goes to RegexTest as it is, and the apostrophe that RegexTest assumes for plain
  // patterns plays no part.
  const AString Pattern = RegexCompileFilePattern(AString("a\\?"));
  EXPECT_TRUE(RegexTest(AString("a?"), Pattern));
  EXPECT_FALSE(RegexTest(AString("ab"), Pattern));
  EXPECT_FALSE(RegexTest(AString("a\\?"), Pattern));
  EXPECT_TRUE(RegexTest(AString("x.mo"), RegexCompileFilePattern(AString("*.mo|*.po"))));
  EXPECT_TRUE(RegexTest(AString("x.po"), RegexCompileFilePattern(AString("*.mo|*.po"))));
  // A pattern that does not compile matches nothing.
  EXPECT_FALSE(RegexTest(AString("(x"), AString("(x")));
}

TEST(RegexMatch, SubjectsMayHoldTheMarkerBytes) {
  // An octal escape takes at most three digits, so the b after \342 remains a letter of its own.
  const AString Subject("a\340\341\342b");
  for (const char* pszPattern : {"*", "a???b", "a*b", "[a-z]#[\200-\377]b"}) {
    SCOPED_TRACE(pszPattern);
    EXPECT_TRUE(RegexTest(Subject, RegexCompile(AString(pszPattern), '\\')));
  }
  // Refused as a pattern, the marker bytes match nothing instead of corrupting the match.
  EXPECT_FALSE(RegexTest(Subject, RegexCompile(Subject, '\\')));
}

TEST(RegexMatch, PlainPatternsKeepEscapesAndBars) {
  AString Errors;
  // RegexMatch takes a plain pattern literally at the top level: the bar and the apostrophe stand
  // for themselves. Inside parentheses the bar still separates choices, as the last case shows.
  // RegexTest treats the same a|b as two alternatives.
  EXPECT_TRUE(RegexMatch(AString("a|b"), AString("a|b"), nullptr, Errors, true));
  EXPECT_FALSE(RegexMatch(AString("a"), AString("a|b"), nullptr, Errors, true));
  EXPECT_TRUE(RegexMatch(AString("a'b"), AString("a'b"), nullptr, Errors, true));
  EXPECT_TRUE(RegexMatch(AString("b"), AString("(a|b)"), nullptr, Errors, true));
  EXPECT_EQ(Errors.nLength, 0);
}

TEST(RegexMatch, ErrorsFoundWhileMatching) {
  struct Case {
    const char* pszPattern; // plain, given to RegexMatch as it stands
    // Each message quotes the pattern from the place where reading stopped and ends with a
    // newline.
    const char* pszErrors;
  } const aCases[] = {
      {"<x>a", "Missing '>' after range specified at 'x>a'\n"},
      {"<2-3a", "Missing '>' after range specified at 'a'\n"},
      {"&a", "Missing terminating ':' for opening pattern for '&' at 'a'\n"},
      {"&a:b", "Missing terminating ':' for centre pattern for '&' at 'b'\n"},
      {"&a:b:c", "Missing terminating ':' for closing pattern for '&' at 'c'\n"},
      {"&):", "Found ')' when looking for a ':' at '):'\n"},
      {"x{a", "Missing '}' at '{a'\n"},
      {"x(a", "Missing closing ')' for '(' at '(a'\n"},
      {"x[a", "Unterminated class at '[a'\n"},
      // A closing brace that no capture put there fails the match, with or without captures.
      {"x}y", "Too many '}'s at '}y'\n"},
      {"x}$00000000:y", "Too many '}'s at '}$00000000:y'\n"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPattern);
    // Asking for captures must change neither the message nor the outcome, and a failed match
    // leaves the list empty.
    for (bool bCaptures : {false, true}) {
      ADataList Captures;
      // Needs to be new for each call, since text left from the call before would fail the next
      // match at once.
      AString Errors;
      // The subject starts with x so that patterns such as x{a get past their first letter and
      // reach the faulty part.
      EXPECT_FALSE(RegexMatch(AString("xay"), AString(c.pszPattern),
                              bCaptures ? &Captures : nullptr, Errors, true));
      EXPECT_EQ(Bytes(Errors), c.pszErrors);
      EXPECT_EQ(Captures.Count(), 0);
    }
  }

  // A report that already holds a message fails the match at once.
  AString Full("earlier\n");
  // The pattern does fit the subject, so only the text already in the report can cause the
  // failure.
  EXPECT_FALSE(RegexMatch(AString("a"), AString("a"), nullptr, Full, true));
  EXPECT_EQ(Full, "earlier\n");
}

TEST(RegexMatch, Captures) {
  struct Case {
    const char* pszPattern;
    const char* pszSubject;
    bool bWant;
    // Name, start and length, counted in bytes from 0. In {@*a}@a on aaa the first item takes as
    // many as it can but must leave one for the second, hence length 2; without the star it takes
    // the fewest, 1. In ({a}x|{a}y){b} the capture of the first choice is taken back when x does
    // not fit, so a is listed once.
    std::vector<Captured> Want;
  } const aCases[] = {
      {"{:x:a#?}b", "aab", true, {{"x", 0, 2}}},
      {"{a}{b}", "ab", true, {{"", 0, 1}, {"", 1, 1}}},
      {"{a{b}c}", "abc", true, {{"", 0, 3}, {"", 1, 1}}}, // in the order their '{' was met
      {"({a}x|{a}y){b}", "ayb", true, {{"", 0, 1}, {"", 2, 1}}},
      {"{#a}#a", "aaa", true, {{"", 0, 0}}},
      {"{#*a}#a", "aaa", true, {{"", 0, 3}}},
      {"{@a}@a", "aaa", true, {{"", 0, 1}}},
      {"{@*a}@a", "aaa", true, {{"", 0, 2}}},
      {"*{:ext:(mo|po)}", "fr.po", true, {{"ext", 3, 2}}},
      {"{:a'::b}?", "bc", true, {{"a:", 0, 1}}}, // an escaped ':' belongs to the name
      {"{:n}", ":n", true, {{"", 0, 2}}},        // one ':' only: no name, plain text
      {"{::}x", "x", true, {{"", 0, 0}}},
      {"&*a:{#?}:b:", "aaxbb", true, {{"", 2, 1}}}, // two pairs, the largest count first
      {"&a:{#?}:b:", "aaxbb", true, {{"", 1, 3}}},  // one pair, the smallest first
      {"<3>{?}", "abc", true, {{"", 0, 1}, {"", 1, 1}, {"", 2, 1}}},
      {"{a}x", "ay", false, {}},
      // A negated alternative that matched made a capture on a path that failed: it is dropped.
      {"*(~{b}*)", "bx", true, {}},
      {"~{a}", "b", true, {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszPattern) + " on " + c.pszSubject);
    ADataList Captures;
    // Also covers failures: a pattern that captured something before failing must return an empty
    // list.
    EXPECT_EQ(RegexMatchCaptures(AString(c.pszSubject), AString(c.pszPattern), Captures), c.bWant);
    EXPECT_EQ(CapturesOf(Captures), c.Want);
  }
}

TEST(RegexMatch, CaptureListsAreResetAndOwned) {
  ADataList Captures;
  ASSERT_TRUE(RegexMatchCaptures(AString("ab"), AString("{a}{b}"), Captures));
  ASSERT_EQ(Captures.Count(), 2);
  // The next match deletes the earlier captures (the sanitizer build sees a leak otherwise).
  ASSERT_TRUE(RegexMatchCaptures(AString("XY"), AString("{:n:x}y"), Captures, false, '\''));
  EXPECT_EQ(CapturesOf(Captures), (std::vector<Captured>{{"n", 0, 1}}));
  // This pattern does not compile, and still the capture from the call before has to go.
  EXPECT_FALSE(RegexMatchCaptures(AString("x"), AString("{x"), Captures));
  EXPECT_EQ(Captures.Count(), 0);

  // Captures of a compiled pattern go after what the caller's list already holds.
  int nOther = 7;
  Captures.Insert(&nOther);
  // RegexMatchCaptures left the list set up to delete its items. The int just inserted lives on
  // the stack, so that has to be switched off before the list clears or ends. From here on,
  // captures in this list must be deleted by hand.
  Captures.SetDestructor(nullptr);
  AString Errors;
  ASSERT_TRUE(
      RegexMatch(AString("ab"), RegexCompile(AString("a{b}"), Errors), &Captures, Errors, true));
  ASSERT_EQ(Captures.Count(), 2);
  // Index 0 is still the caller's int, so the new capture is at 1.
  RegexCapture* pCapture = static_cast<RegexCapture*>(Captures[1]);
  EXPECT_EQ(pCapture->nStart, 1);
  EXPECT_EQ(pCapture->nLength, 1);
  // PopBack takes the item out and hands it over, so no pointer to the deleted capture stays in
  // the list.
  delete static_cast<RegexCapture*>(Captures.PopBack());

  // An end tag written into a plain pattern cannot reach an item the caller put in the list.
  EXPECT_FALSE(RegexMatch(AString("ab"), AString("a}$00000000:b"), &Captures, Errors, true));
  EXPECT_EQ(Bytes(Errors), "Too many '}'s at '}$00000000:b'\n");
  // The first item is an int, not a capture; storing an end position through it would have changed
  // the 7.
  EXPECT_EQ(nOther, 7);
  EXPECT_EQ(Captures.Count(), 1);
}

TEST(RegexExpand, References) {
  ADataList Captures;
  // Gives one capture named x covering the first two bytes, aa. Reference 0 stands for the whole
  // subject, aab.
  ASSERT_TRUE(RegexMatchCaptures(AString("aab"), AString("{:x:a#?}b"), Captures));
  struct Case {
    // In these cases t after a reference selects the text, m the name, and b or nothing both, name
    // first: $1 gives xaa. The colon that ends a reference is swallowed, so $1t:z gives aaz. All
    // digits are read, so '10 asks for capture 10. Unknown numbers and names expand to nothing.
    const char* pszTemplate;
    // With 0 there are no references, yet backslash escapes are still turned into their
    // characters.
    char cEscape;
    const char* pszWant;
  } const aCases[] = {
      {"$1t-$0", '$', "aa-aab"}, {"$mx:t", '$', "aa"},      {"$$", '$', "$"},
      {"$1", '$', "xaa"},        {"$1m", '$', "x"},         {"$1b", '$', "xaa"},
      {"$mx", '$', "aa"},        {"$mx:m", '$', "x"},       {"$my:t", '$', ""},
      {"$5t!", '$', "!"},        {"$1t:z", '$', "aaz"},     {"$0m", '$', ""},
      {"<$q>", '$', "<q>"},      {"end$", '$', "end"},      {"a\\tb", '$', "a\tb"},
      {"\\1t\\n", '\\', "aa\n"}, {"\\\\", '\\', "\\"},      {"x\\x00y", '\\', "xy"},
      {"x\\0y", '\\', "xaaby"},  {"''1", '\'', "'1"},       {"'01t", '\'', "aa"},
      {"'10", '\'', ""},         {"no refs", 0, "no refs"}, {"\\x41", 0, "A"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszTemplate);
    // The comparison by length matters for \x00: the wanted xy shows that no zero byte was
    // written, whereas a comparison that ends at a zero byte would see only x.
    EXPECT_EQ(Bytes(RegexExpand(AString("aab"), AString(c.pszTemplate), Captures, c.cEscape)),
              c.pszWant);
  }
}

// A capture whose bytes no longer lie in the subject expands to what is left of it.
TEST(RegexExpand, CapturesAreLimitedToTheSubject) {
  ADataList Captures;
  // A list filled by hand owns nothing until it is told how to delete its items.
  Captures.SetDestructor([](void* p, void*) { delete static_cast<RegexCapture*>(p); });
  // The subject has 4 bytes, so a start of 2 with length 10 is cut to cd. The next capture starts
  // behind the end, and the last one ends before byte 0, so both expand to nothing.
  Captures.Insert(new RegexCapture(AString("a"), 2, 10));
  Captures.Insert(new RegexCapture(AString("b"), 9, 1));
  Captures.Insert(new RegexCapture(AString("c"), -3, 2));
  EXPECT_EQ(Bytes(RegexExpand(AString("abcd"), AString("[$1t][$2t][$3t]"), Captures, '$')),
            "[cd][][]");
}

// ---------------------------------------------------------------------------------------------
// Limits

// Explicit counts far beyond anything a path of the search can hold are cut to the depth limit
// before the item is written out, without changing what matches.
TEST(RegexLimits, HugeCountsDoNotAllocate) {
  struct Case {
    const char* pszPattern;
    const char* pszSubject;
    // A huge minimum cannot be met by three a's, while a huge maximum changes nothing as long as
    // the small minimum of 2 is met.
    bool bWant;
  } const aCases[] = {
      {"<4000000000>a", "aaa", false},
      {"<2-4000000000>a", "aaa", true},
      {"<0xffffffffffffffff>a", "a", false},
      {"#(<4000000000>a|b)", "ab", false},
      {"(<2-4000000000>a|b)b", "aaab", true},
      {"<0x7fffffffffffffff>$*", "anything", true}, // "$*" ends the match at the first item
      {"<4000000000>*$*", "abc", true},
      {"<1e300>a", "a", false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPattern);
    AString Errors;
    const AString Compiled = RegexCompile(AString(c.pszPattern), Errors);
    // Stops here if the pattern was refused, since a match that fails for that reason would pass
    // the cases that want false.
    ASSERT_TRUE(RegexIsCompiled(Compiled));
    EXPECT_EQ(RegexMatch(AString(c.pszSubject), Compiled, nullptr, Errors, true), c.bWant);
    EXPECT_EQ(Errors.nLength, 0);
  }
}

TEST(RegexLimits, DepthBoundsLongSubjects) {
  // The depth limit lies between these two lengths: 1900 bytes must still match, 5000 must not.
  const AString Short(std::string(1900, 'x').c_str());
  const AString Long(std::string(5000, 'x').c_str());
  AString Errors;
  EXPECT_TRUE(RegexMatch(Short, AString("*"), nullptr, Errors, true));
  EXPECT_TRUE(RegexMatch(Short, AString("*x"), nullptr, Errors, true));
  EXPECT_TRUE(RegexMatch(Short, AString("<1900>x"), nullptr, Errors, true));
  // Each byte consumed costs one nested call: past the limit the path fails, silently.
  EXPECT_FALSE(RegexMatch(Long, AString("*"), nullptr, Errors, true));
  EXPECT_FALSE(RegexMatch(Long, AString("x*"), nullptr, Errors, true));
  EXPECT_EQ(Errors.nLength, 0);
  // Match-all patterns never reach the matcher.
  EXPECT_TRUE(RegexTest(Long, AString("*")));
  EXPECT_TRUE(RegexTest(Long, RegexCompileFilePattern(AString("#?"))));
}

TEST(RegexLimits, RunawayBacktrackingIsAbandoned) {
  struct Case {
    const char* pszPattern;
    char cSubject;
    // Kept well below the depth limit tested above, so it is the amount of work that stops the
    // search. In the first case there are more than 10^16 ways to place the nine a's among 300,
    // and no b to end any of them.
    int nSubject;
  } const aCases[] = {
      {"*a*a*a*a*a*a*a*a*a*b", 'a', 300},
      {"#(#a)b", 'a', 300},
      {"#(a|a|aa)b", 'a', 200},
      {"<2000>(<2000>(<2000>(<2000>(a|$<))))", 'a', 1000},
      {"&*(&*a:a:a:):#?:(&a:a:a:):b", 'a', 600},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPattern);
    AString Errors;
    const AString Subject(std::string(size_t(c.nSubject), c.cSubject).c_str());
    EXPECT_FALSE(RegexMatch(Subject, AString(c.pszPattern), nullptr, Errors, true));
    // Unlike the depth limit, which fails silently, giving up for too much work is reported.
    EXPECT_EQ(Bytes(Errors), kTooComplex);
  }
}

// Deterministic random patterns over the language's special bytes: every compile and match
// ends, and every report is whole lines.
TEST(RegexLimits, RandomPatternsEnd) {
  const char kAlphabet[] = "*?#@<>-:,()[]{}|~&$^cr0123456789abdeluwspq' \340\341\342";
  const char* const apszSubjects[] = {"", "a", "abc(d)e", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  // A fixed seed makes each run produce the same patterns, so a failure can be repeated.
  uint32_t nSeed = 12345;
  auto Next = [&nSeed]() {
    // Unsigned arithmetic wraps at 2^32 by definition, which the generator relies on.
    nSeed = nSeed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so only the upper 16 are used.
    return nSeed >> 16;
  };
  for (int i = 0; i < 1000; i++) {
    std::string Pattern;
    const unsigned nLength = 1 + Next() % 24;
    for (unsigned j = 0; j < nLength; j++) {
      // The minus 1 leaves out the string's closing zero byte, which would cut the pattern short.
      Pattern += kAlphabet[Next() % (sizeof(kAlphabet) - 1)];
    }
    SCOPED_TRACE(Pattern);
    for (const char* pszSubject : apszSubjects) {
      for (bool bCompile : {false, true}) {
        AString Errors;
        AString P(Pattern.c_str());
        if (bCompile) {
          // May already write a message, in which case the match below has to fail at once and
          // leave whole lines behind.
          P = RegexCompile(P, Errors);
        }
        ADataList Captures;
        // RegexMatch only appends, so the list must be told how to delete the captures.
        Captures.SetDestructor([](void* p, void*) { delete static_cast<RegexCapture*>(p); });
        // The result does not matter for random patterns; what counts is that the call returns.
        // The last flag alternates with i, so both settings are exercised.
        RegexMatch(AString(pszSubject), P, &Captures, Errors, (i & 1) != 0);
        if (Errors.nLength != 0) {
          ASSERT_EQ(Errors.pText[Errors.nLength - 1], '\n');
        }
      }
    }
  }
}

} // namespace
