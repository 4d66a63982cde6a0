/*
 * Pins down the calendar arithmetic, formatting, parsing and clock reading of ADateTime, a count
 * of days since 1 January 1980 plus the milliseconds of the day. The fixture holds the clock at
 * MondayEvening and the zone at UTC, which keeps the expected results for words such as "tomorrow"
 * constant. Many tests walk a table of cases: a value is built or parsed, then compared by its
 * fields or as the text that Stamp makes of it, down to the millisecond. FromIso supplies starting
 * values and itself relies on ParseIso, so a change there can show up in several tests at once.
 */
#include "lib/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "lib/misc.h"
#include "tests/TestTimeZone.h"

namespace {

// Monday 14 December 2026 17:05:09.123 UTC.
constexpr int64_t MondayEvening = 1797267909123LL;

// Every calendar test runs with a known zone and a fixed clock.
class DateTimeTest : public ::testing::Test {
protected:
  void SetUp() override { SetTestCalendarTime(MondayEvening); }
  void TearDown() override { ClearTestCalendarTime(); }
  void SetZone(const char* pszZone) { zone.Set(pszZone); }

  // Each test gets a new fixture, so a zone chosen with SetZone is meant for that test only and
  // the next one begins at UTC again.
  TestTimeZone zone{"UTC0"};
};

std::string Stamp(const ADateTime& t) {
  // The text belongs to a temporary that dies at the end of this statement; building the
  // std::string copies it in time.
  return t.Format("%Y-%M-%D %h:%m:%s.%S").pText;
}

// EXPECT is used because gtest's ASSERT macros need a void function. After a refused text the test
// goes on with the epoch value.
ADateTime FromIso(const char* pszText) {
  ADateTime t(0u, 0u);
  EXPECT_TRUE(t.ParseIso(AString(pszText))) << pszText;
  return t;
}

TEST_F(DateTimeTest, DayNumbersAndCalendarFields) {
  // Weekdays count from 0 for Sunday. Day 0 is 1 January, so day 59 comes after the 31 days of
  // January and 28 of February: it is 29 February.
  struct Case {
    uint32_t nDays;
    unsigned nDay, nMonth, nYear, nWeekday;
  } const aCases[] = {
      {0, 1, 1, 1980, 2},                                  // the epoch was a Tuesday
      {59, 29, 2, 1980, 5},                                // leap day of a leap year
      {365, 31, 12, 1980, 3},                              // last day of a leap year
      {366, 1, 1, 1981, 4},     {7364, 29, 2, 2000, 2},    // 2000 is a leap year (divisible by 400)
      {43829, 31, 12, 2099, 4}, {43889, 1, 3, 2100, 1},    // 2100 is not
      {17149, 14, 12, 2026, 1}, {153767, 31, 12, 2400, 0}, // past one 400-year cycle
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nDays);
    const ADateFields fields = ADateTime(c.nDays, 0u).ToCalendar();
    EXPECT_EQ(fields.nDay, c.nDay);
    EXPECT_EQ(fields.nMonth, c.nMonth);
    EXPECT_EQ(fields.nYear, c.nYear);
    EXPECT_EQ(fields.nWeekday, c.nWeekday);
    // Starting from unrelated values shows that SetDate replaces both parts: the date is set and
    // the time of day goes to 0.
    ADateTime back(12345u, 678u);
    back.SetDate(c.nDay, c.nMonth, c.nYear);
    EXPECT_EQ(back.nDays, c.nDays);
    EXPECT_EQ(back.nMsOfDay, 0u);
  }
  // A day field past midnight still lands on the right day.
  EXPECT_EQ(ADateTime(58u, ADateTime::MsPerDay + 5u).GetDay(), 29u);
}

TEST_F(DateTimeTest, CalendarRoundTripsOverCenturies) {
  unsigned nWeekday = 2;
  // Steps of 7 keep the weekday at the epoch's Tuesday, so one constant checks it throughout. The
  // 160000 days reach past a full 400-year cycle of 146097.
  for (uint32_t d = 0; d < 160000; d += 7) {
    const ADateFields fields = ADateTime(d, 0u).ToCalendar();
    ADateTime back(0u, 0u);
    back.SetDate(fields);
    ASSERT_EQ(back.nDays, d) << fields.nDay << "." << int(fields.nMonth) << "." << fields.nYear;
    ASSERT_EQ(fields.nWeekday, nWeekday);
  }
}

TEST_F(DateTimeTest, SetDateClampsItsFields) {
  // Each field is pulled into its own range: day 1 to 31, month 1 to 12, year from 1980. The day
  // is not held to the month's length, so 31 February 2023 runs 3 days past the 28th, to 3 March.
  struct Case {
    unsigned nDay, nMonth, nYear;
    const char* pszWant;
  } const aCases[] = {
      {31, 2, 2023, "2023-03-03"}, // no check against the month's length
      {15, 6, 1975, "1980-06-15"}, // before the epoch
      {0, 0, 2026, "2026-01-01"},
      {40, 13, 2026, "2026-12-31"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    ADateTime t(0u, 0u);
    t.SetDate(c.nDay, c.nMonth, c.nYear);
    EXPECT_STREQ(t.Format("%Y-%M-%D").pText, c.pszWant);
  }
  ADateTime t(0u, 0u);
  t.Set(14, 12, 2026, 17, 5, 9);
  EXPECT_EQ(Stamp(t), "2026-12-14 17:05:09.000");
}

TEST_F(DateTimeTest, ArithmeticAndComparison) {
  ADateTime late = FromIso("2026-03-15T23:59:59.999");
  late.Add(ADateTime(0u, 1u));
  EXPECT_EQ(Stamp(late), "2026-03-16 00:00:00.000");

  ADateTime early(5u, 0u);
  // The counts are unsigned, so 5 days minus 6 would wrap to a huge value; the result stops at the
  // earliest one instead.
  early.Subtract(ADateTime(6u, 0u));
  EXPECT_EQ(early, ADateTime::Earliest);

  ADateTime big(ADateTime::Latest);
  big.Add(ADateTime(10u, 0u));
  EXPECT_EQ(big, ADateTime::Latest) << "a sum saturates instead of wrapping";
  EXPECT_EQ(ADateTime(UINT64_MAX), ADateTime::Latest);

  const ADateTime a(10u, 500u), b(10u, 501u);
  EXPECT_TRUE(a.IsBefore(b));
  EXPECT_TRUE(a.IsAtMost(a));
  EXPECT_TRUE(b.IsAfter(a));
  EXPECT_TRUE(b.IsAtLeast(b));
  EXPECT_FALSE(a.IsAtLeast(b));
  EXPECT_EQ(a.Compare(b), -1);
  EXPECT_EQ(b.Compare(a), 1);
  EXPECT_EQ(a.Compare(a), 0);
  // Unnormalised values compare by their counts.
  EXPECT_EQ(ADateTime(1u, 0u), ADateTime(0u, ADateTime::MsPerDay));

  const ADateTime t(3u, 3723004u); // 01:02:03.004
  // The product 3u * 86400000u is 259200000 and fits 32 bits. With more than 49 days it would
  // wrap, and one factor would have to be 64 bits wide.
  EXPECT_EQ(t.GetTotalMilliseconds(), 3u * 86400000u + 3723004u);
  EXPECT_EQ(t.GetHours(), 1u);
  EXPECT_EQ(t.GetMinutes(), 2u);
  EXPECT_EQ(t.GetSeconds(), 3u);
  EXPECT_EQ(t.GetMilliseconds(), 4u);
}

TEST_F(DateTimeTest, NamesAndTables) {
  EXPECT_STREQ(ADateTime::DayName(0), "Sunday");
  EXPECT_STREQ(ADateTime::ShortDayName(6), "Sat");
  EXPECT_EQ(ADateTime::DayName(7), nullptr);
  EXPECT_EQ(ADateTime::ShortDayName(-1), nullptr);
  EXPECT_STREQ(ADateTime::MonthName(12), "December");
  EXPECT_STREQ(ADateTime::ShortMonthName(1), "Jan");
  EXPECT_EQ(ADateTime::MonthName(0), nullptr);
  EXPECT_EQ(ADateTime::ShortMonthName(13), nullptr);
  // No year is passed, so the tables describe a common year: February has 28 days, and 365 - 31 =
  // 334 days come before December.
  EXPECT_EQ(ADateTime::DaysInMonth(2), 28u);
  EXPECT_EQ(ADateTime::DaysInMonth(13), 0u);
  EXPECT_EQ(ADateTime::DaysBeforeMonth(12), 334u);
  EXPECT_EQ(ADateTime::DaysBeforeMonth(0), 0u);

  struct Case {
    // Names match in full or as their first three letters, whatever the case; "Sept" and "Tues"
    // are neither and give -1.
    const char* pszName;
    int nMonth, nDay;
  } const aCases[] = {
      {"jan", 0, -1}, {"SEPTEMBER", 8, -1}, {"May", 4, -1},   {"Sept", -1, -1},
      {"thu", -1, 4}, {"SUNDAY", -1, 0},    {"Tues", -1, -1}, {"", -1, -1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // MonthFromName counts from 0, so January is 0 and September 8, while MonthName counts from 1.
    // Passing the result of one to the other needs 1 added.
    EXPECT_EQ(ADateTime::MonthFromName(c.pszName), c.nMonth);
    EXPECT_EQ(ADateTime::DayFromName(c.pszName), c.nDay);
  }
}

TEST_F(DateTimeTest, FormatTokens) {
  const ADateTime t = FromIso("2026-12-14T17:05:09.042");
  struct Case {
    const char* pszFormat;
    const char* pszWant;
  } const aCases[] = {
      {"%Y-%M-%D-%h-%m-%s", "2026-12-14-17-05-09"},
      {"%d %D %N %Y", "Mon 14 Dec 2026"},
      {"%l at %S/%t", "Monday at 042/042"},
      {"100%% sure", "100 sure"}, // "%%" writes nothing
      {"a%xb", "ab"},             // unknown token
      {"end%", "end"},            // trailing '%'
      {"", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszFormat);
    EXPECT_STREQ(t.Format(c.pszFormat).pText, c.pszWant);
  }
  EXPECT_STREQ(t.FormatIso(true).pText, "2026-12-14T17:05:09");
  EXPECT_STREQ(t.FormatIso(false).pText, "20261214170509");
  EXPECT_STREQ(t.FormatTime().pText, "17:05:09");
  // This form rounds to the nearest second; 42 milliseconds are too few to move the 09.
  EXPECT_STREQ(t.FormatFixed().pText, "Mon 14-Dec-2026 17:05:09");
  // The nearest second may be the next day's first.
  EXPECT_STREQ(FromIso("2026-12-14T23:59:59.600").FormatFixed().pText, "Tue 15-Dec-2026 00:00:00");
}

TEST_F(DateTimeTest, ParseIsoLayoutsZonesAndRanges) {
  // With bWithZone the offset is taken off to reach UTC: 00:30 at +0100 becomes 23:30 the day
  // before, and 23:30 at -0130 becomes 01:00 the day after. An offset of 24 hours, or with 60
  // minutes, is refused.
  struct Case {
    const char* pszText;
    bool bWithZone;
    const char* pszWant; // null: rejected
  } const aCases[] = {
      {"2026-03-15T08:09:10", false, "2026-03-15 08:09:10.000"},
      {"2026-03-15 08:09:10.250", false, "2026-03-15 08:09:10.250"},
      {"20260315080910250", false, "2026-03-15 08:09:10.250"},
      {"2026-03-15T08:09:10.5", false, "2026-03-15 08:09:10.500"}, // a fraction, not 5 ms
      {"2026-03-15T08:09:10Z trailing", false, "2026-03-15 08:09:10.000"},
      {"2026-03-15T08:09:10 +0100", true, "2026-03-15 07:09:10.000"},
      {"2026-03-15T00:30:00 +0100", true, "2026-03-14 23:30:00.000"},
      {"2026-03-15 23:30:00 -0130", true, "2026-03-16 01:00:00.000"},
      {"2026-03-15T08:09:10 +01:00", true, "2026-03-15 07:09:10.000"},
      {"2026-03-15T08:09:10 +0100", false, "2026-03-15 08:09:10.000"}, // zone not asked for
      {"2026-03-15T08:09:10 -abc", true, "2026-03-15 08:09:10.000"},   // no zone: ignored
      // Text after the zone's number is not read, as the formatted scan leaves it.
      {"2026-03-15T08:09:10 +0100Z", true, "2026-03-15 07:09:10.000"},
      {"2026-03-15T08:09:10 -01:30:00", true, "2026-03-15 09:39:10.000"},
      // A field may start with a '+', as the scan reads it; a '-' wraps the field out of every
      // range.
      {"2026-+3-15T08:09:10", false, "2026-03-15 08:09:10.000"},
      {"2026-03-15 08:09:+7.+25", false, "2026-03-15 08:09:07.250"},
      {"-999-03-15T08:09:10", false, nullptr},
      {"2026-03--1T08:09:10", false, nullptr},
      {"2026-03-15T08:09:10.-5", false, nullptr},
      {"2024-02-29T12:00:00", false, "2024-02-29 12:00:00.000"},
      // Fields out of range are refused.
      {"2026-03-15T25:00:00", false, nullptr},
      {"2026-03-15T23:60:00", false, nullptr},
      {"2026-03-15T23:00:61", false, nullptr},
      {"2026-13-01T00:00:00", false, nullptr},
      {"2026-02-29T00:00:00", false, nullptr},
      {"2026-04-31T00:00:00", false, nullptr},
      {"2026-00-10T00:00:00", false, nullptr},
      {"1975-03-15T08:09:10", false, nullptr},
      {"2026-03-15T08:09:10 +2400", true, nullptr},
      {"2026-03-15T08:09:10 +0060", true, nullptr},
      {"2026-03-15T08:09:10 +99999999999999999999", true, nullptr},
      {"1980-01-01T00:30:00 +0100", true, nullptr}, // before the epoch
      // Not the layouts.
      {"2026-03-15", false, nullptr},
      {"-2026-03-15T08:09:10", false, nullptr},
      {"1e300", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    ADateTime t(42u, 4242u);
    const bool bOk = t.ParseIso(AString(c.pszText), c.bWithZone);
    EXPECT_EQ(bOk, c.pszWant != nullptr);
    if (c.pszWant)
      EXPECT_EQ(Stamp(t), c.pszWant);
    else
      EXPECT_EQ(t, ADateTime(42u, 4242u)) << "a refused text leaves the value alone";
  }
}

TEST_F(DateTimeTest, ParseFreeFormWords) {
  // The clock stands at Monday 14 December 2026 17:05:09.123; start is the
  // value before parsing (null: today at midnight).
  struct Case {
    const char* pszStart;
    // A two-digit year lands in the range the type can hold: 98 gives 1998, but 79 gives 2079,
    // since 1979 would lie before the epoch.
    const char* pszText;
    // Month words keep the day number, and an overlong day runs on: 31 January with "nextmonth"
    // becomes 31 February, which is 3 March in 2026. A weekday picks the next such day, counting
    // today, so "Fri" seen from Monday the 14th is the 18th.
    const char* pszWant;
    // Bits for what the text set: 1 for a time, 2 for a date, 4 for a weekday. "now" gives 1 + 2 =
    // 3 and "Fri 2:30pm" gives 4 + 1 = 5; 0 means that no word was used.
    uint32_t nFlags;
  } const aCases[] = {
      {nullptr, "", "2026-12-14 00:00:00.000", 0},
      {nullptr, "now", "2026-12-14 17:05:09.123", 3},
      {nullptr, "today", "2026-12-14 00:00:00.000", 2},
      {nullptr, "yesterday", "2026-12-13 00:00:00.000", 2},
      {nullptr, "tomorrow 9:30", "2026-12-15 09:30:00.000", 3},
      {nullptr, "TOMORROW, 9:30", "2026-12-15 09:30:00.000", 3},
      {nullptr, "15/3/2026 14:00", "2026-03-15 14:00:00.000", 3},
      {nullptr, "15-Mar", "2026-03-15 00:00:00.000", 2},
      {nullptr, "15-3-98", "1998-03-15 00:00:00.000", 2},
      {nullptr, "1-1-79", "2079-01-01 00:00:00.000", 2},
      {nullptr, "Fri 2:30pm", "2026-12-18 14:30:00.000", 5},
      {nullptr, "monday", "2026-12-14 00:00:00.000", 4}, // today is a Monday
      {nullptr, "Sun", "2026-12-20 00:00:00.000", 4},
      {nullptr, "now -0:15", "2026-12-14 16:50:09.123", 3},
      {nullptr, "now +1:30:30", "2026-12-14 18:35:39.123", 3},
      {nullptr, "today+1:30", "2026-12-14 01:30:00.000", 3},
      {nullptr, "+36", "2026-12-15 12:00:00.000", 1}, // a shift carries whole days
      {nullptr, "15", "2026-12-14 15:00:00.000", 1},
      {nullptr, "8:15:30.5", "2026-12-14 08:15:30.500", 1},
      {nullptr, "1.5", "2026-12-14 01:30:00.000", 1},
      {nullptr, "pm", "2026-12-14 12:00:00.000", 1},
      {nullptr, "12am", "2026-12-14 00:00:00.000", 1},
      {nullptr, "12pm", "2026-12-14 12:00:00.000", 1},
      {nullptr, "Jan5", "2026-12-14 05:00:00.000", 1}, // "Jan" is a time word of no value
      {"2026-12-14T17:05:09", "lastmonth", "2026-11-14 17:05:09.000", 2},
      {"2027-03-31T10:00:00", "lastmonth", "2027-03-03 10:00:00.000", 2},
      {"2026-01-15T10:00:00", "lastmonth", "2025-12-15 10:00:00.000", 2},
      {"2026-01-31T10:00:00", "nextmonth", "2026-03-03 10:00:00.000", 2},
      {"2024-02-10T10:00:00", "nextmonth", "2024-03-10 10:00:00.000", 2},
      {"2026-06-01T10:00:00", "-0:30", "2026-06-01 09:30:00.000", 1},
      {"1980-01-01T00:10:00", "-1:00", "1980-01-01 00:00:00.000", 1}, // no negative values
      // A day past the end of its month runs into the next month.
      {nullptr, "31-11-2026", "2026-12-01 00:00:00.000", 2},
      {nullptr, "31-4-2026", "2026-05-01 00:00:00.000", 2},
      {nullptr, "31-2-2023", "2023-03-03 00:00:00.000", 2},
      {nullptr, "29-2-2026", "2026-03-01 00:00:00.000", 2},
      {"2026-06-01T10:00:00", "31-4", "2026-05-01 10:00:00.000", 2},
      // Words that cannot be used change nothing.
      {nullptr, "31-13-2026", "2026-12-14 00:00:00.000", 0},
      {nullptr, "32-1-2026", "2026-12-14 00:00:00.000", 0},
      {nullptr, "1-1-1975", "2026-12-14 00:00:00.000", 0},
      {nullptr, "25:00", "2026-12-14 00:00:00.000", 0},
      {nullptr, "10:60", "2026-12-14 00:00:00.000", 0},
      {nullptr, "13pm", "2026-12-14 00:00:00.000", 0},
      {nullptr, "1e300", "2026-12-14 00:00:00.000", 0},
      {nullptr, "now +1e300", "2026-12-14 17:05:09.123", 3},
      {nullptr, "now -1e300", "2026-12-14 17:05:09.123", 3},
      {nullptr, "#7ff8000000000000", "2026-12-14 00:00:00.000", 0}, // not a number
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszStart ? c.pszStart : "today") + " / " + c.pszText);
    ADateTime t(0u, 0u);
    // Starting at 99 shows that the flags are written even when the text sets nothing and 0 is
    // expected.
    uint32_t nFlags = 99;
    if (c.pszStart) {
      t = FromIso(c.pszStart);
      // With false the parse starts from the value t already holds, so parts the text does not
      // name are kept: "31-4" leaves 10:00 in place.
      t.ParseFreeForm(AString(c.pszText), false, &nFlags);
    } else {
      // With true the old value gives way to today at midnight: t is day 0 here, yet an empty text
      // gives 14 December 2026.
      t.ParseFreeForm(AString(c.pszText), true, &nFlags);
    }
    EXPECT_EQ(Stamp(t), c.pszWant);
    EXPECT_EQ(nFlags, c.nFlags);
  }
  EXPECT_EQ(Stamp(ADateTime(AString("tomorrow 9:30"))), "2026-12-15 09:30:00.000");
}

TEST_F(DateTimeTest, ClockLocalAndUtc) {
  // In a POSIX zone string the number is what must be added to local time to reach UTC, so a zone
  // to the east has a minus.
  SetZone("XXX-2"); // two hours east of UTC, no summer time
  ADateTime utc(0u, 0u), local(0u, 0u);
  utc.Now(true);
  local.SetNow(false);
  EXPECT_EQ(Stamp(utc), "2026-12-14 17:05:09.123");
  EXPECT_EQ(Stamp(local), "2026-12-14 19:05:09.123");
  EXPECT_EQ(Stamp(ADateTime()), "2026-12-14 19:05:09.123");
  ADateTime localAgain(0u, 0u);
  EXPECT_EQ(Stamp(localAgain.NowLocal()), "2026-12-14 19:05:09.123");
  EXPECT_EQ(Stamp(utc.ToLocal()), "2026-12-14 19:05:09.123");
  // Unix time counts whole seconds, so the .123 is dropped. The UTC value is the one to ask, as
  // the local one stands two hours later.
  EXPECT_EQ(utc.ToUnixTime(), 1797267909u);

  ADateTime fromTime(0u, 0u);
  ASSERT_TRUE(fromTime.SetFromTimeUtc(1797267909));
  EXPECT_EQ(Stamp(fromTime), "2026-12-14 17:05:09.000");
  ASSERT_TRUE(fromTime.SetFromTime(1797267909));
  EXPECT_EQ(Stamp(fromTime), "2026-12-14 19:05:09.000");
  EXPECT_EQ(ADateTime(0u, 0u).ToUnixTime(), ADateTime::SecondsFrom1970);

  // "now" and "today" read the local clock too.
  EXPECT_EQ(Stamp(ADateTime(AString("now"))), "2026-12-14 19:05:09.123");
  // At this hour the local and UTC dates differ. Cutting off the time of day before the shift to
  // local time would give the 14th instead of the 15th.
  SetTestCalendarTime(MondayEvening + 6 * 3600000LL); // 23:05 UTC is Tuesday 01:05 here
  EXPECT_EQ(Stamp(ADateTime(AString("today"))), "2026-12-15 00:00:00.000");
}

} // namespace
