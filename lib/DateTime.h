#pragma once

// Calendar time of the library: a day number counted from 1 January 1980
// (day 0, proleptic Gregorian) and the milliseconds of that day.  The value as
// a whole is the unsigned 64-bit count nDays * 86400000 + nMsOfDay; every
// comparison, sum and difference works on that count.  Values are plain
// records, copied by value; the calendar clock comes from lib/misc.h, so tests
// can replace "now".

#include <cstdint>
#include <ctime>

#include "lib/strsup.h"

// Calendar fields of a value.
struct ADateFields {
  uint8_t nWeekday{2};  // 0 = Sunday .. 6 = Saturday
  uint8_t nDay{1};      // 1-31
  uint8_t nMonth{1};    // 1-12
  uint16_t nYear{1980}; // 1980 and later
};

class ADateTime {
public:
  static constexpr uint32_t MsPerDay = 86400000u;
  // Days and seconds from 1 January 1970 to the epoch, and days from
  // 1 January 1601 (the origin of Windows file times) to the epoch.
  static constexpr uint32_t DaysFrom1970 = 3652u;
  static constexpr uint32_t SecondsFrom1970 = 315532800u;
  static constexpr uint32_t DaysFrom1601 = 138426u;

  // Bits of the flag word that ParseFreeForm fills.
  static constexpr uint32_t ParsedTime = 1u;    // a time was set or moved
  static constexpr uint32_t ParsedDate = 2u;    // a date was set or moved
  static constexpr uint32_t ParsedWeekday = 4u; // a weekday was applied

  // 1 January 1980 00:00:00.000 and the largest value (both fields all ones).
  static const ADateTime Earliest;
  static const ADateTime Latest;

  // The current local time.
  ADateTime();
  ADateTime(const ADateTime&) = default;
  ADateTime& operator=(const ADateTime&) = default;
  // Stored unchanged: no normalisation.
  constexpr ADateTime(uint32_t nDayNumber, uint32_t nMs) : nMsOfDay(nMs), nDays(nDayNumber) {}
  explicit ADateTime(uint64_t nTotalMs);
  // ParseFreeForm of the text, starting from today at midnight.
  explicit ADateTime(const AString& text);

  // Setting.  Now and SetNow read the clock (UTC or local time) to the
  // millisecond, store it and answer this value.
  const ADateTime& Now(bool bUtc = false);
  const ADateTime& SetNow(bool bUtc = false) { return Now(bUtc); }
  const ADateTime& NowLocal() { return Now(false); }
  // Day, month and year are clamped: a year below 1980 counts as 1980, month 0
  // as 1 and above 12 as 12, day 0 as 1 and above 31 as 31; a day past the
  // month's end runs into the next month.  The time of day becomes 0.
  void SetDate(const ADateFields& fields);
  void SetDate(unsigned nDay, unsigned nMonth, unsigned nYear);
  void Set(unsigned nDay, unsigned nMonth, unsigned nYear, unsigned nHour, unsigned nMinute,
           unsigned nSecond);
  void SetFromTm(const struct tm& tmValue);
  // Seconds since 1970 through the C library's local (UTC) conversion; false,
  // value unchanged, when the C library cannot convert it.
  bool SetFromTime(time_t t);
  bool SetFromTimeUtc(time_t t);
  // Counts beyond the largest value saturate at Latest.
  void SetTotalMilliseconds(uint64_t nTotalMs);
  // The sum of the two counts; saturates at Latest instead of wrapping.
  ADateTime& Add(const ADateTime& other);
  // The difference; both fields 0 when other is later (no negative values).
  ADateTime& Subtract(const ADateTime& other);
  ADateTime& AddMilliseconds(uint64_t nMs) { return Add(ADateTime(nMs)); }
  ADateTime& SubtractMilliseconds(uint64_t nMs) { return Subtract(ADateTime(nMs)); }

  // Reading.
  uint64_t GetTotalMilliseconds() const {
    return static_cast<uint64_t>(nDays) * MsPerDay + nMsOfDay;
  }
  unsigned GetHours() const { return nMsOfDay / 3600000u; }
  unsigned GetMinutes() const { return (nMsOfDay / 60000u) % 60u; }
  unsigned GetSeconds() const { return (nMsOfDay / 1000u) % 60u; }
  unsigned GetMilliseconds() const { return nMsOfDay % 1000u; }
  void ToCalendar(ADateFields& fields) const;
  ADateFields ToCalendar() const;
  unsigned GetYear() const { return ToCalendar().nYear; }
  unsigned GetMonth() const { return ToCalendar().nMonth; }
  unsigned GetDay() const { return ToCalendar().nDay; }
  unsigned GetWeekday() const { return ToCalendar().nWeekday; }
  // Seconds since 1970 (32-bit, as the file formats carry it).
  uint32_t ToUnixTime() const;
  // This value taken as UTC, converted to local time; the milliseconds below
  // the second are kept.
  ADateTime ToLocal() const;

  // Comparing, on the 64-bit counts.
  bool operator==(const ADateTime& other) const {
    return GetTotalMilliseconds() == other.GetTotalMilliseconds();
  }
  bool operator!=(const ADateTime& other) const { return !(*this == other); }
  bool IsBefore(const ADateTime& other) const {
    return GetTotalMilliseconds() < other.GetTotalMilliseconds();
  }
  bool IsAtMost(const ADateTime& other) const {
    return GetTotalMilliseconds() <= other.GetTotalMilliseconds();
  }
  bool IsAfter(const ADateTime& other) const { return other.IsBefore(*this); }
  bool IsAtLeast(const ADateTime& other) const { return other.IsAtMost(*this); }
  // -1 when this is earlier, 0 when equal, 1 when later.
  int Compare(const ADateTime& other) const;

  // Names and tables.  Names answer null out of range (0-6 for days, 1-12 for
  // months); the month tables answer 0 out of range and describe a common
  // year.  MonthFromName answers 0-11 (January = 0) and DayFromName 0-6
  // (Sunday = 0) for a short or full name in any letter case, else -1.
  static const char* DayName(int nDay);
  static const char* ShortDayName(int nDay);
  static const char* MonthName(int nMonth);
  static const char* ShortMonthName(int nMonth);
  static unsigned DaysInMonth(int nMonth);
  static unsigned DaysBeforeMonth(int nMonth);
  static int MonthFromName(const char* pszName);
  static int DayFromName(const char* pszName);
  static bool IsLeapYear(unsigned nYear);
  // The real length of a month of a given year (29 for a leap February).
  static unsigned DaysInMonthOfYear(int nMonth, unsigned nYear);

  // Text.  Format tokens: %Y year, %M month, %D day, %N short month name, %d
  // short day name, %l full day name, %h %m %s hours, minutes, seconds, %S and
  // %t milliseconds.  A '%' before any other character writes nothing; a
  // trailing '%' ends the text.
  AString Format(const char* pszFormat) const;
  AString FormatIso(bool bWithSeparators = true) const;
  AString FormatTime() const;
  // "Mon 14-Dec-2026 17:05:09", to the nearest second.
  AString FormatFixed() const;

  // Reads "YYYY-MM-DDThh:mm:ss[.fff]", "YYYY-MM-DD hh:mm:ss[.fff]" or
  // "YYYYMMDDhhmmss[fff]", each field as the C library's "%Nu" scan reads it
  // (blanks and a '+' may stand before its digits).  The digits after the
  // seconds are a fraction: ".5" is 500 ms.  With bWithZone a last word that
  // starts "+hhmm" or "-hhmm" (also "+hh:mm"; text after the number is not
  // read) is a zone offset and the value is moved to UTC.  Every field is
  // range-checked; false, value unchanged, when nothing valid is found.
  bool ParseIso(const AString& text, bool bWithZone = false);
  // Reads words such as "now", "today", "tomorrow 9:30", "Fri 2:30pm",
  // "15/3/2026 14:00" or "now -0:15".  Words it cannot use change nothing;
  // pFlags, when given, receives the Parsed* bits.  Answers the value.
  const ADateTime& ParseFreeForm(const AString& text, bool bStartFromToday = true,
                                 uint32_t* pFlags = nullptr);

  uint32_t nMsOfDay{0};
  uint32_t nDays{0};

private:
  void SetDayNumber(uint64_t nDayNumber);
  bool ApplyDateWord(const AString& word);
  bool ApplyTimeWord(const AString& word);
};
