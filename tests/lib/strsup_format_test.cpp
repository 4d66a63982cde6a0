#include "lib/strsup.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "lib/EvalNumber.h"
#include "lib/misc.h"
#include "tests/TestTimeZone.h"

namespace {

// Runs the test body with a comma locale active and puts the old one back.
class CommaLocale {
public:
  CommaLocale() {
    const char* pszOld = setlocale(LC_ALL, nullptr);
    m_Old = pszOld ? pszOld : "C";
    m_bActive = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() { setlocale(LC_ALL, m_Old.c_str()); }
  bool IsActive() const { return m_bActive; }

private:
  std::string m_Old;
  bool m_bActive = false;
};

} // namespace

TEST(AStringFormat, PrintfAndAppendF) {
  AString s("old");
  s.Printf("%d-%s", 5, "x");
  EXPECT_STREQ(s.pText, "5-x");
  s.AppendF("+%02u", 7u);
  EXPECT_STREQ(s.pText, "5-x+07");
  s.AppendF("%s", "");
  EXPECT_STREQ(s.pText, "5-x+07");
  // An argument may be the string's own text.
  s.Printf("[%s]", s.pText);
  EXPECT_STREQ(s.pText, "[5-x+07]");
  s.AppendF("%s", s.pText);
  EXPECT_STREQ(s.pText, "[5-x+07][5-x+07]");
  s.Printf("%s", "");
  EXPECT_EQ(s.pText, AString::EmptyText());
  EXPECT_STREQ(AString::Formatify("%c%c", 'o', 'k').pText, "ok");
}

TEST(AStringFormat, LongOutputIsCutAtTheFormattingLimit) {
  AString Long;
  Long.Printf("%40000d", 1);
  EXPECT_EQ(Long.nLength, MAX_FORMATTED_LENGTH);
  EXPECT_EQ(int(strlen(Long.pText)), Long.nLength);
}

TEST(AStringFormat, HexForms) {
  struct Case {
    AString Got;
    const char* pszWant;
  } const aCases[] = {
      {AString().SetHex(int32_t(255), false), "$ff"},
      {AString().SetHex(uint32_t(255), true), "$000000ff"},
      {AString().SetHex(int32_t(-1), false), "$ffffffff"},
      {AString().SetHex(int64_t(255), true), "$00000000000000ff"},
      {AString().SetHex(uint64_t(0xABCDEF0123456789), false), "$abcdef0123456789"},
      {AString().SetHex(int64_t(-1), false), "$ffffffffffffffff"},
      {AString().SetHexBits(0x3ff8000000000000), "#3ff8000000000000"},
      {AString().SetHexBits(0), "#0000000000000000"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_STREQ(c.Got.pText, c.pszWant);
  }
}

TEST(AStringFormat, NumbersToText) {
  AString Assigned;
  Assigned = int64_t(-7);
  struct Case {
    AString Got;
    const char* pszWant;
  } const aCases[] = {
      {AString(int32_t(-5)), "-5"},
      {AString(uint32_t(4000000000u)), "4000000000"},
      {AString(uint64_t(UINT64_MAX)), "-1"},
      {AString(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {AString(1.5), "#3ff8000000000000"},
      {AString(0.0), "#0"},
      {AString(1.5f), "#3ff8000000000000"},
      {AString(12LL), "12"},
      {Assigned, "-7"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_STREQ(c.Got.pText, c.pszWant);
  }
  AString s("x");
  s = 2.5;
  EXPECT_EQ(s.ToDouble(), 2.5);
  s = 0u;
  EXPECT_STREQ(s.pText, "0");
}

TEST(AStringFormat, TextToNumbers) {
  struct Case {
    const char* pszText;
    int32_t nInt;
  } const aCases[] = {
      {"42", 42},    {"-42", -42},  {"$ff", 255}, {"0x1F", 31}, {"1.9", 1},        {"-1.9", -1},
      {"12abc", 12}, {"1e3", 1000}, {"abc", 0},   {" 7", 0},    {"4294967296", 0}, {"", 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).ToInt(), c.nInt);
  }
  EXPECT_EQ(AString("-1").ToUnsigned(), 4294967295u);
  EXPECT_EQ(AString("-1").ToUInt64(), UINT64_MAX);
  EXPECT_EQ(AString("70000").ToShort(), int16_t(70000 - 65536));
  EXPECT_EQ(AString("65535").ToUnsignedShort(), 65535);
  EXPECT_EQ(AString("$141").ToChar(), 'A');
  EXPECT_EQ(AString("257").ToUnsignedChar(), 1);
  EXPECT_EQ(AString("-3").ToLong(), -3);
  EXPECT_EQ(AString("$ffffffff").ToUnsignedLong(), 0xFFFFFFFFu);
  EXPECT_EQ(AString("$123456789").ToInt64(), 0x123456789);
  EXPECT_FALSE(AString("0x0").ToBool());
  EXPECT_TRUE(AString("2").ToBool());
  EXPECT_FALSE(AString("").ToBool());

  struct DoubleCase {
    const char* pszText;
    double dWant;
  } const aDoubles[] = {
      {"1.5", 1.5}, {"$10", 16.0},    {"!0", 1.0}, {"#3ff8000000000000", 1.5},
      {"x", 0.0},   {"-0.25", -0.25},
  };
  for (const DoubleCase& c : aDoubles) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).ToDouble(), c.dWant);
    EXPECT_EQ(AString(c.pszText).ToFloat(), float(c.dWant));
  }
}

TEST(AStringFormat, ParseValueAt) {
  AString s("n=$1f,-4");
  int nEnd = -1;
  AValue Value = s.ParseValueAt(2, &nEnd, true, ",");
  EXPECT_EQ(Value.GetInt32(), 31);
  EXPECT_EQ(nEnd, 5);
  Value = s.ParseValueAt(6, &nEnd);
  EXPECT_EQ(Value.GetInt32(), -4);
  EXPECT_EQ(nEnd, 8);
  for (int nPos : {-1, 9, 1000}) {
    SCOPED_TRACE(nPos);
    Value = s.ParseValueAt(nPos, &nEnd);
    EXPECT_EQ(Value.nKind, 0u);
    EXPECT_EQ(nEnd, s.nLength);
  }
  AString Error;
  Value = AString("/0").ParseValueAt(0, nullptr, true, nullptr, &Error);
  EXPECT_EQ(Value.nKind, 0u);
  EXPECT_STREQ(Error.pText, "Division by zero");
}

TEST(AStringFormat, NumberTextIgnoresTheLocale) {
  CommaLocale Locale;
  if (!Locale.IsActive())
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  AString s;
  s.Printf("%.2f|%0.8le", 1.5, 2.5);
  EXPECT_STREQ(s.pText, "1.50|2.50000000e+00");
  s.AppendF("|%.1f", 0.5);
  EXPECT_STREQ(s.pText, "1.50|2.50000000e+00|0.5");
  EXPECT_STREQ(AString::Formatify("%'d", 1234567).pText, "1234567");
  EXPECT_STREQ(AString("v=%0.3lf").ReplacePlaceholder(0.25).pText, "v=0.250");
  EXPECT_STREQ(AValue(1.5).Format(0, 3).pText, "1.500");
  EXPECT_STREQ(AValue(1e-12).Format(0, 1).pText, "1.00e-12");
  EXPECT_STREQ(AString(1.5).pText, "#3ff8000000000000");
  EXPECT_EQ(AString("1.5").ToDouble(), 1.5);
  EXPECT_EQ(AString("1,5").ToDouble(), 1.0);
  EXPECT_EQ(AString("2.5e1").ToInt(), 25);
  // The locale the caller set is still in force afterwards.
  char acBuffer[16];
  snprintf(acBuffer, sizeof acBuffer, "%.1f", 1.5);
  EXPECT_STREQ(acBuffer, "1,5");
}

TEST(AStringFormat, FindPlaceholder) {
  struct Case {
    const char* pszText;
    int nPos, nLength;
  } const aCases[] = {
      {"a %-8.3lf b", 2, 7},
      {"Unit %02u of %u", 5, 4},
      {"100%% done %d", 11, 2},
      {"%5%", -1, 0},
      {"no placeholder", -1, 0},
      {"%g items", 0, 4}, // 'g' is not a conversion: the placeholder runs to the 'i'
      {"%X", 0, 2},
      {"ends in %", -1, 0},
      {"%%", -1, 0},
      {"", -1, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    int nLength = -1;
    EXPECT_EQ(AString(c.pszText).FindPlaceholder(&nLength), c.nPos);
    EXPECT_EQ(nLength, c.nLength);
  }
  EXPECT_EQ(AString("x%d").FindPlaceholder(), 1);
}

TEST(AStringFormat, ReplacePlaceholderFillsMatchingConversions) {
  const AString Pattern("Unit %02u of %u");
  struct Case {
    AString Got;
    const char* pszWant;
  } const aCases[] = {
      {Pattern.ReplacePlaceholder(7), "Unit 07 of %u"},
      {Pattern.ReplacePlaceholder(7).ReplacePlaceholder(32u), "Unit 07 of 32"},
      {AString("no placeholder").ReplacePlaceholder(1), "no placeholder"},
      {AString("100%% done %d").ReplacePlaceholder(5), "100%% done 5"},
      {AString("%5%").ReplacePlaceholder(5), "%5%"},
      // The free form fills the same way, integers and doubles alike.
      {ReplacePlaceholder("%uMHz", 868u), "868MHz"},
      {ReplacePlaceholder(ReplacePlaceholder("%u.%u.%u", 2u), 10), "2.10.%u"},
      {ReplacePlaceholder(AString("%0.8lf"), 0.5), "0.50000000"},
      {ReplacePlaceholder("%d", int64_t(-3)), "-3"},
      {AString("%u.%u.%u").ReplacePlaceholder(1u), "1.%u.%u"},
      {AString("%uMHz").ReplacePlaceholder(868u), "868MHz"},
      // Length letters are the value's own: a Windows-style %lx gets a 32-bit argument.
      {AString("%08lx").ReplacePlaceholder(uint32_t(0xBEEF)), "0000beef"},
      {AString("%lld").ReplacePlaceholder(int32_t(-3)), "-3"},
      {AString("%d").ReplacePlaceholder(int64_t(1) << 40), "1099511627776"},
      {AString("%x").ReplacePlaceholder(UINT64_MAX), "ffffffffffffffff"},
      {AString("%hhu").ReplacePlaceholder(int32_t(257)), "1"},
      {AString("%c!").ReplacePlaceholder(int32_t('A')), "A!"},
      {AString("%0.8lf").ReplacePlaceholder(0.5), "0.50000000"},
      {AString("%0.8le").ReplacePlaceholder(1.0), "1.00000000e+00"},
      {AString("%Lf").ReplacePlaceholder(2.0), "2.000000"},
      {AString("%.1f").ReplacePlaceholder(0.25f), "0.2"},
      {AString("[%-4s]").ReplacePlaceholder(AString("ab")), "[ab  ]"},
      {AString("[%ls]").ReplacePlaceholder("ab"), "[ab]"},
      {AString("[%s]").ReplacePlaceholder(static_cast<const char*>(nullptr)), "[]"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_STREQ(c.Got.pText, c.pszWant);
  }
  EXPECT_STREQ(Pattern.pText, "Unit %02u of %u");
}

TEST(AStringFormat, ReplacePlaceholderLeavesMismatchesAlone) {
  // Each of these would make the formatter read an argument of another type, or none.
  struct Case {
    AString Got;
    const char* pszWant;
  } const aCases[] = {
      {AString("%s").ReplacePlaceholder(5), "%s"},
      {AString("%p").ReplacePlaceholder(5), "%p"},
      {AString("%f").ReplacePlaceholder(5), "%f"},
      {AString("%d").ReplacePlaceholder(2.5), "%d"},
      {AString("%s").ReplacePlaceholder(2.5), "%s"},
      {AString("%d").ReplacePlaceholder(AString("x")), "%d"},
      {AString("%c").ReplacePlaceholder(int64_t(65)), "%c"},
      {AString("%*d").ReplacePlaceholder(5), "%*d"},
      {AString("%.*f").ReplacePlaceholder(1.5), "%.*f"},
      {AString("%1$d").ReplacePlaceholder(5), "%1$d"},
      {AString("%nd").ReplacePlaceholder(5), "%nd"},
      {AString("%g items").ReplacePlaceholder(5), "%g items"},
      {AString("%5s and %d").ReplacePlaceholder(5), "%5s and %d"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    EXPECT_STREQ(c.Got.pText, c.pszWant);
  }
}

TEST(AStringFormat, TimeText) {
  TestTimeZone Utc("UTC0");
  AString s("old");
  s.SetTime(0);
  EXPECT_STREQ(s.pText, "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(s.nLength, 24);
  s.SetTime(1797268579);
  EXPECT_STREQ(s.pText, "Mon Dec 14 17:16:19 2026");
  // Far beyond what the fixed layout can show.
  s.SetTime(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(s.nLength, 0);

  SetTestCalendarTime(int64_t(1797268579) * 1000 + 999);
  s.SetToNow();
  ClearTestCalendarTime();
  EXPECT_STREQ(s.pText, "Mon Dec 14 17:16:19 2026");
}

TEST(AStringFormat, TimeTextIsLocalTime) {
  TestTimeZone Zone("XYZ-2");
  AString s;
  s.SetTime(0);
  EXPECT_STREQ(s.pText, "Thu Jan  1 02:00:00 1970");
}

TEST(AStringUpdate, BuffersCharactersAndPieces) {
  AString Target("<");
  {
    AStringUpdate Update(&Target, 4);
    Update.PutChar('a');
    Update.PutChar('b');
    EXPECT_STREQ(Target.pText, "<");
    EXPECT_EQ(Update.Length(), 3);
    Update.PutChar('c'); // fills the three characters the buffer holds
    EXPECT_STREQ(Target.pText, "<abc");
    Update.PutChar('d');
    Update.Write("xyz"); // too long for the buffer: flushed pending, then in one piece
    EXPECT_STREQ(Target.pText, "<abcdxyz");
    Update.Write("pq");
    EXPECT_STREQ(Target.pText, "<abcdxyz");
    Update.Write("r"); // does not fit behind "pq": "pq" goes first, "r" waits
    EXPECT_STREQ(Target.pText, "<abcdxyzpq");
    Update.Write(AString("!"));
    EXPECT_STREQ(Target.pText, "<abcdxyzpqr!");
    Update.Put("s");
    Update.Write(static_cast<const char*>(nullptr));
    EXPECT_EQ(Update.Length(), 13);
  }
  EXPECT_STREQ(Target.pText, "<abcdxyzpqr!s");
}

TEST(AStringUpdate, AttachFlushesToTheOldTarget) {
  AString First;
  AString Second;
  AStringUpdate Update(&First);
  EXPECT_EQ(Update.nSize, AStringUpdate::nDefaultSize);
  Update.Write("one");
  EXPECT_TRUE(Update.Attach(&Second, 8));
  EXPECT_STREQ(First.pText, "one");
  Update.Write("two");
  EXPECT_FALSE(Update.Attach(nullptr));
  EXPECT_STREQ(Second.pText, "two");
  Update.PutChar('x');
  Update.Write("ignored");
  Update.Flush();
  EXPECT_EQ(Update.Length(), 0);
  EXPECT_STREQ(Second.pText, "two");

  // A one-byte buffer would leave no room: it is widened so every character still arrives.
  AString Third;
  {
    AStringUpdate Tiny(&Third, 1);
    for (char c : {'a', 'b', 'c'})
      Tiny.PutChar(c);
  }
  EXPECT_STREQ(Third.pText, "abc");
}

TEST(AStringUpdate, BuildsLongTexts) {
  AString Target;
  std::string Want;
  {
    AStringUpdate Update(&Target);
    for (int i = 0; i < 2000; i++) {
      char c = char('a' + i % 26);
      Update.PutChar(c);
      Want += c;
      if (i % 97 == 0) {
        Update.Write("<tag>");
        Want += "<tag>";
      }
    }
  }
  EXPECT_EQ(std::string(Target.pText), Want);
  EXPECT_EQ(Target.nLength, int(Want.size()));
}
