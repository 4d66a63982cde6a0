#include "lib/DateTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/misc.h"

namespace {

const char* const DayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
const char* const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr uint8_t MonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint16_t DaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Days of the 400-year Gregorian cycle: the calendar repeats after it from any year.
constexpr uint32_t DaysPer400Years = 146097u;

// Quote flags of the word functions: both quote characters and backslash escapes.
constexpr unsigned WordFlags = 11u;

// The count of the largest value.
constexpr uint64_t MaxCount =
    static_cast<uint64_t>(0xFFFFFFFFu) * ADateTime::MsPerDay + 0xFFFFFFFFu;

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool EndsWithNoCase(const AString& text, const char* pszEnd) {
  const int nEnd = static_cast<int>(strlen(pszEnd));
  if (text.nLength < nEnd)
    return false;
  return AsciiCompareNoCase(text.pText + text.nLength - nEnd, pszEnd) == 0;
}

// The fields of one fixed layout as the C library's formatted scan reads them: each "%Nu"
// is an unsigned decimal of at most N characters, which may stand after blanks and begin
// with a sign ("+5" reads 5; "-5" wraps round to a number no range check lets through).
// Answers how many fields were read; the text of the last field, the digits after the
// seconds, runs from *pnFractionStart to *pnFractionEnd.
struct IsoFields {
  unsigned an[7] = {0, 0, 0, 0, 0, 0, 0};
  int nFractionStart = -1;
  int nFractionEnd = -1;
};

int ScanIsoLayout(int nLayout, const char* pszText, IsoFields& f) {
  unsigned* a = f.an;
  switch (nLayout) {
  case 0:
    return sscanf(pszText, "%4u-%2u-%2uT%2u:%2u:%2u.%n%3u%n", &a[0], &a[1], &a[2], &a[3], &a[4],
                  &a[5], &f.nFractionStart, &a[6], &f.nFractionEnd);
  case 1:
    return sscanf(pszText, "%4u-%2u-%2u %2u:%2u:%2u.%n%3u%n", &a[0], &a[1], &a[2], &a[3], &a[4],
                  &a[5], &f.nFractionStart, &a[6], &f.nFractionEnd);
  default:
    return sscanf(pszText, "%4u%2u%2u%2u%2u%2u%n%3u%n", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5],
                  &f.nFractionStart, &a[6], &f.nFractionEnd);
  }
}

// The milliseconds of the digits after the seconds.  They are a fraction of a second, as ISO
// means them: ".5" is 500 ms and ".05" 50 ms, where the scan's number alone would make both
// 5 ms.  False for a negative fraction.
bool FractionMs(const char* pszText, const IsoFields& f, uint32_t& nMs) {
  if (f.an[6] > 999u)
    return false;
  int nDigits = 0;
  for (int i = f.nFractionStart; i < f.nFractionEnd; i++)
    nDigits += IsDigit(pszText[i]) ? 1 : 0;
  nMs = f.an[6];
  for (int i = nDigits; i < 3; ++i)
    nMs *= 10u;
  return true;
}

// A zone word: a sign and the digits after it read as one number hhmm ("+0100", "-0130", also
// "+h" and "+hmm"), or the ISO form "+hh:mm".  What follows the number is left unread, as the
// formatted scan leaves it: "+0100Z" is an hour.  Answers false when the word does not start
// with a sign and a digit (no zone); otherwise sets bValid to whether its hours and minutes
// are in range and nMinutes to the signed offset.
bool ReadZone(const AString& word, bool& bValid, int& nMinutes) {
  const char* p = word.pText;
  if (*p != '+' && *p != '-')
    return false;
  const int nSign = *p == '-' ? -1 : 1;
  ++p;
  if (!IsDigit(*p))
    return false;
  int nDigits = 0;
  uint32_t nValue = 0;
  for (; IsDigit(*p); ++p, ++nDigits) {
    if (nDigits < 4)
      nValue = nValue * 10u + static_cast<uint32_t>(*p - '0');
  }
  if (nDigits > 4) {
    // A zone, but out of range.
    bValid = false;
    return true;
  }
  int nHours = static_cast<int>(nValue / 100u);
  int nMins = static_cast<int>(nValue % 100u);
  if (*p == ':' && nDigits == 2 && IsDigit(p[1]) && IsDigit(p[2])) {
    nHours = static_cast<int>(nValue);
    nMins = (p[1] - '0') * 10 + (p[2] - '0');
  }
  bValid = nHours < 24 && nMins < 60;
  nMinutes = nSign * (nHours * 60 + nMins);
  return true;
}

// The words of a text, quote-aware.
std::vector<AString> SplitWords(const AString& text) {
  std::vector<AString> words;
  const int nCount = text.CountWords(WordFlags);
  words.reserve(static_cast<size_t>(nCount));
  for (int i = 0; i < nCount; ++i)
    words.push_back(text.Words(i, 1, WordFlags));
  return words;
}

// A number of a date or time word, as the string class reads it, or NaN when
// the text is no usable number.
double ReadNumber(const AString& part) {
  return part.ToDouble();
}

} // namespace

const ADateTime ADateTime::Earliest(0u, 0u);
const ADateTime ADateTime::Latest(0xFFFFFFFFu, 0xFFFFFFFFu);

ADateTime::ADateTime() {
  Now(false);
}

ADateTime::ADateTime(uint64_t nTotalMs) {
  SetTotalMilliseconds(nTotalMs);
}

ADateTime::ADateTime(const AString& text) {
  ParseFreeForm(text, true, nullptr);
}

const ADateTime& ADateTime::Now(bool bUtc) {
  const int64_t nMs = GetCalendarTimeMs();
  int64_t nSeconds = nMs / 1000;
  int64_t nMsPart = nMs % 1000;
  if (nMsPart < 0) {
    nMsPart += 1000;
    --nSeconds;
  }
  const time_t t = static_cast<time_t>(nSeconds);
  if (bUtc ? SetFromTimeUtc(t) : SetFromTime(t))
    nMsOfDay += static_cast<uint32_t>(nMsPart);
  return *this;
}

void ADateTime::SetDate(const ADateFields& fields) {
  SetDate(fields.nDay, fields.nMonth, fields.nYear);
}

void ADateTime::SetDate(unsigned nDay, unsigned nMonth, unsigned nYear) {
  if (nYear < 1980)
    nYear = 1980;
  if (nMonth < 1)
    nMonth = 1;
  if (nMonth > 12)
    nMonth = 12;
  if (nDay < 1)
    nDay = 1;
  if (nDay > 31)
    nDay = 31;
  const int64_t y = nYear;
  int64_t nDayNumber = 365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 +
                       DaysBefore[nMonth - 1] + nDay - 723180;
  if (nMonth >= 3 && IsLeapYear(nYear))
    ++nDayNumber;
  SetDayNumber(static_cast<uint64_t>(nDayNumber));
  nMsOfDay = 0;
}

void ADateTime::Set(unsigned nDay, unsigned nMonth, unsigned nYear, unsigned nHour,
                    unsigned nMinute, unsigned nSecond) {
  SetDate(nDay, nMonth, nYear);
  const uint64_t nMs = (static_cast<uint64_t>(nHour) * 3600u + nMinute * 60ull + nSecond) * 1000u;
  // Hours past the day carry into the following days.
  SetTotalMilliseconds(GetTotalMilliseconds() + nMs);
}

void ADateTime::SetFromTm(const struct tm& tmValue) {
  SetDate(static_cast<unsigned>(tmValue.tm_mday), static_cast<unsigned>(tmValue.tm_mon + 1),
          static_cast<unsigned>(tmValue.tm_year + 1900));
  nMsOfDay =
      static_cast<uint32_t>(tmValue.tm_hour * 3600 + tmValue.tm_min * 60 + tmValue.tm_sec) * 1000u;
}

bool ADateTime::SetFromTime(time_t t) {
  struct tm tmValue;
  if (!localtime_r(&t, &tmValue))
    return false;
  SetFromTm(tmValue);
  return true;
}

bool ADateTime::SetFromTimeUtc(time_t t) {
  struct tm tmValue;
  if (!gmtime_r(&t, &tmValue))
    return false;
  SetFromTm(tmValue);
  return true;
}

void ADateTime::SetDayNumber(uint64_t nDayNumber) {
  nDays = nDayNumber > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(nDayNumber);
}

void ADateTime::SetTotalMilliseconds(uint64_t nTotalMs) {
  if (nTotalMs / MsPerDay > 0xFFFFFFFFu) {
    *this = Latest;
    return;
  }
  nDays = static_cast<uint32_t>(nTotalMs / MsPerDay);
  nMsOfDay = static_cast<uint32_t>(nTotalMs % MsPerDay);
}

ADateTime& ADateTime::Add(const ADateTime& other) {
  const uint64_t a = GetTotalMilliseconds();
  const uint64_t b = other.GetTotalMilliseconds();
  SetTotalMilliseconds(b > MaxCount - a ? MaxCount : a + b);
  return *this;
}

ADateTime& ADateTime::Subtract(const ADateTime& other) {
  const uint64_t a = GetTotalMilliseconds();
  const uint64_t b = other.GetTotalMilliseconds();
  SetTotalMilliseconds(a >= b ? a - b : 0u);
  return *this;
}

void ADateTime::ToCalendar(ADateFields& fields) const {
  uint64_t d = static_cast<uint64_t>(nDays) + nMsOfDay / MsPerDay;
  fields.nWeekday = static_cast<uint8_t>((d + 2u) % 7u);
  uint64_t nYear = 1980u + 400u * (d / DaysPer400Years);
  d %= DaysPer400Years;
  for (;;) {
    const unsigned nYearLength = IsLeapYear(static_cast<unsigned>(nYear % 400u)) ? 366u : 365u;
    if (d < nYearLength)
      break;
    d -= nYearLength;
    ++nYear;
  }
  const bool bLeap = IsLeapYear(static_cast<unsigned>(nYear % 400u));
  unsigned n = 0;
  for (;;) {
    QM_ASSERT(n < 12);
    const unsigned nLength = MonthLengths[n] + (n == 1 && bLeap ? 1u : 0u);
    if (d < nLength)
      break;
    d -= nLength;
    ++n;
  }
  QM_ASSERT(d < 31);
  fields.nDay = static_cast<uint8_t>(d + 1u);
  fields.nMonth = static_cast<uint8_t>(n + 1u);
  // Years past 65535 do not fit the field; they lie millennia beyond any clock.
  fields.nYear = static_cast<uint16_t>(nYear > 0xFFFFu ? 0xFFFFu : nYear);
}

ADateFields ADateTime::ToCalendar() const {
  ADateFields fields;
  ToCalendar(fields);
  return fields;
}

uint32_t ADateTime::ToUnixTime() const {
  return static_cast<uint32_t>(static_cast<uint64_t>(nDays) * 86400u + nMsOfDay / 1000u +
                               SecondsFrom1970);
}

ADateTime ADateTime::ToLocal() const {
  ADateTime local(*this);
  const time_t t =
      static_cast<time_t>(static_cast<int64_t>(nDays) * 86400 + nMsOfDay / 1000u + SecondsFrom1970);
  if (local.SetFromTime(t))
    local.nMsOfDay += nMsOfDay % 1000u;
  return local;
}

int ADateTime::Compare(const ADateTime& other) const {
  if (IsBefore(other))
    return -1;
  return IsAfter(other) ? 1 : 0;
}

const char* ADateTime::DayName(int nDay) {
  return nDay >= 0 && nDay < 7 ? DayNames[nDay] : nullptr;
}

const char* ADateTime::ShortDayName(int nDay) {
  return nDay >= 0 && nDay < 7 ? ShortDayNames[nDay] : nullptr;
}

const char* ADateTime::MonthName(int nMonth) {
  return nMonth >= 1 && nMonth <= 12 ? MonthNames[nMonth - 1] : nullptr;
}

const char* ADateTime::ShortMonthName(int nMonth) {
  return nMonth >= 1 && nMonth <= 12 ? ShortMonthNames[nMonth - 1] : nullptr;
}

unsigned ADateTime::DaysInMonth(int nMonth) {
  return nMonth >= 1 && nMonth <= 12 ? MonthLengths[nMonth - 1] : 0u;
}

unsigned ADateTime::DaysBeforeMonth(int nMonth) {
  return nMonth >= 1 && nMonth <= 12 ? DaysBefore[nMonth - 1] : 0u;
}

unsigned ADateTime::DaysInMonthOfYear(int nMonth, unsigned nYear) {
  return DaysInMonth(nMonth) + (nMonth == 2 && IsLeapYear(nYear) ? 1u : 0u);
}

bool ADateTime::IsLeapYear(unsigned nYear) {
  return (nYear % 4u == 0 && nYear % 100u != 0) || nYear % 400u == 0;
}

int ADateTime::MonthFromName(const char* pszName) {
  if (!pszName)
    return -1;
  for (int i = 0; i < 12; ++i) {
    if (AsciiCompareNoCase(pszName, ShortMonthNames[i]) == 0)
      return i;
  }
  for (int i = 0; i < 12; ++i) {
    if (AsciiCompareNoCase(pszName, MonthNames[i]) == 0)
      return i;
  }
  return -1;
}

int ADateTime::DayFromName(const char* pszName) {
  if (!pszName)
    return -1;
  for (int i = 0; i < 7; ++i) {
    if (AsciiCompareNoCase(pszName, ShortDayNames[i]) == 0 ||
        AsciiCompareNoCase(pszName, DayNames[i]) == 0)
      return i;
  }
  return -1;
}

AString ADateTime::Format(const char* pszFormat) const {
  std::string out;
  char szField[16];
  for (const char* p = pszFormat ? pszFormat : ""; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char cToken = *++p;
    if (!cToken)
      break;
    szField[0] = 0;
    switch (cToken) {
    case 'Y':
      snprintf(szField, sizeof(szField), "%04u", static_cast<unsigned>(ToCalendar().nYear));
      break;
    case 'M':
      snprintf(szField, sizeof(szField), "%02u", static_cast<unsigned>(ToCalendar().nMonth));
      break;
    case 'D':
      snprintf(szField, sizeof(szField), "%02u", static_cast<unsigned>(ToCalendar().nDay));
      break;
    case 'N':
      snprintf(szField, sizeof(szField), "%s", ShortMonthName(ToCalendar().nMonth));
      break;
    case 'd':
      snprintf(szField, sizeof(szField), "%s", ShortDayName(ToCalendar().nWeekday));
      break;
    case 'l':
      snprintf(szField, sizeof(szField), "%s", DayName(ToCalendar().nWeekday));
      break;
    case 'h':
      snprintf(szField, sizeof(szField), "%02u", GetHours());
      break;
    case 'm':
      snprintf(szField, sizeof(szField), "%02u", GetMinutes());
      break;
    case 's':
      snprintf(szField, sizeof(szField), "%02u", GetSeconds());
      break;
    case 'S':
    case 't':
      snprintf(szField, sizeof(szField), "%03u", GetMilliseconds());
      break;
    default:
      break;
    }
    out += szField;
  }
  return AString(out.c_str());
}

AString ADateTime::FormatIso(bool bWithSeparators) const {
  return Format(bWithSeparators ? "%Y-%M-%DT%h:%m:%s" : "%Y%M%D%h%m%s");
}

AString ADateTime::FormatTime() const {
  return Format("%h:%m:%s");
}

AString ADateTime::FormatFixed() const {
  // To the nearest second; the last half second of a day rounds into the next day.
  const uint64_t nRounded = (GetTotalMilliseconds() + 500u) / 1000u * 1000u;
  const ADateTime rounded(nRounded);
  const ADateFields fields = rounded.ToCalendar();
  char szText[64];
  snprintf(szText, sizeof(szText), "%s %02u-%s-%4u %02u:%02u:%02u", ShortDayName(fields.nWeekday),
           static_cast<unsigned>(fields.nDay), ShortMonthName(fields.nMonth),
           static_cast<unsigned>(fields.nYear), rounded.GetHours(), rounded.GetMinutes(),
           rounded.GetSeconds());
  return AString(szText);
}

bool ADateTime::ParseIso(const AString& text, bool bWithZone) {
  // The layouts in order: one word with a 'T', two words, one word of digits only.
  static const int LayoutWords[] = {1, 2, 1};
  IsoFields f;
  AString words;
  int nRead = 0;
  for (int nLayout = 0; nLayout < 3; nLayout++) {
    f = IsoFields();
    words = text.Words(0, LayoutWords[nLayout], WordFlags);
    nRead = ScanIsoLayout(nLayout, words.pText, f);
    if (nRead >= 6)
      break;
  }
  if (nRead < 6)
    return false;

  const uint32_t nYear = f.an[0];
  const uint32_t nMonth = f.an[1];
  const uint32_t nDay = f.an[2];
  if (nYear < 1980 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 ||
      nDay > DaysInMonthOfYear(static_cast<int>(nMonth), nYear))
    return false;
  if (f.an[3] > 23 || f.an[4] > 59 || f.an[5] > 59)
    return false;
  uint32_t nMs = 0;
  if (nRead == 7 && !FractionMs(words.pText, f, nMs))
    return false;

  ADateTime parsed(0u, 0u);
  parsed.SetDate(nDay, nMonth, nYear);
  parsed.nMsOfDay = nMs + (f.an[3] * 3600u + f.an[4] * 60u + f.an[5]) * 1000u;

  if (bWithZone && text.CountWords(WordFlags) > 1) {
    const AString zone = text.LastWords(1, WordFlags);
    bool bValid = false;
    int nMinutes = 0;
    if (ReadZone(zone, bValid, nMinutes)) {
      if (!bValid)
        return false;
      // Local time minus the offset gives UTC.
      const int64_t nUtc = static_cast<int64_t>(parsed.GetTotalMilliseconds()) -
                           static_cast<int64_t>(nMinutes) * 60000;
      if (nUtc < 0)
        return false;
      parsed.SetTotalMilliseconds(static_cast<uint64_t>(nUtc));
    }
  }
  *this = parsed;
  return true;
}

// A date word "day-month-year" or "day/month/year"; month and year may be
// left out, the month may be a name.  Answers whether the date was taken.
bool ADateTime::ApplyDateWord(const AString& word) {
  std::string parts(word.pText);
  for (char& c : parts) {
    if (c == '-' || c == '/')
      c = ' ';
  }
  const AString partText(parts.c_str());
  const int nParts = partText.CountWords(0);
  const ADateFields current = ToCalendar();

  const double dDay = ReadNumber(partText.Words(0, 1, 0));
  if (!(dDay >= 1.0 && dDay < 32.0))
    return false;
  const unsigned nDay = static_cast<unsigned>(dDay);

  unsigned nMonth = current.nMonth;
  if (nParts >= 2) {
    const AString month = partText.Words(1, 1, 0);
    const int nNamed = MonthFromName(month.pText);
    if (nNamed >= 0) {
      nMonth = static_cast<unsigned>(nNamed + 1);
    } else {
      const double dMonth = ReadNumber(month);
      if (!(dMonth >= 1.0 && dMonth < 13.0))
        return false;
      nMonth = static_cast<unsigned>(dMonth);
    }
  }

  unsigned nYear = current.nYear;
  if (nParts >= 3) {
    const double dYear = ReadNumber(partText.Words(2, 1, 0));
    if (!(dYear >= 0.0 && dYear < 65536.0))
      return false;
    nYear = static_cast<unsigned>(dYear);
    if (nYear < 80)
      nYear += 2000;
    else if (nYear < 100)
      nYear += 1900;
  }
  // Any day 1-31 is taken: SetDate runs a day past the month's end into the next month.
  if (nYear < 1980)
    return false;

  const uint32_t nTimeOfDay = nMsOfDay;
  SetDate(nDay, nMonth, nYear);
  nMsOfDay = nTimeOfDay;
  return true;
}

// A time word "h[:m[:s]]" with an optional am/pm ending and an optional sign:
// '+' adds the time, '-' subtracts it, anything else sets the time of day.
// Answers whether the word was used.
bool ADateTime::ApplyTimeWord(const AString& word) {
  const char cSign = word.pText[0];
  const bool bRelative = cSign == '+' || cSign == '-';
  const bool bAm = EndsWithNoCase(word, "am");
  const bool bPm = EndsWithNoCase(word, "pm");

  std::string parts(word.pText);
  for (char& c : parts) {
    if (c == ':')
      c = ' ';
  }
  const AString partText(parts.c_str());
  const int nParts = partText.CountWords(0);
  double adPart[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3 && i < nParts; ++i) {
    adPart[i] = std::fabs(ReadNumber(partText.Words(i, 1, 0)));
    if (!std::isfinite(adPart[i]))
      return false;
  }
  if (bRelative) {
    // A shift may run to any length the value can hold, no further.
    const double dLimit = static_cast<double>(MaxCount);
    if (adPart[0] * 3600000.0 + adPart[1] * 60000.0 + adPart[2] * 1000.0 > dLimit)
      return false;
  } else {
    // A time of day: no hour 25, no minute 60.
    const double dHourLimit = bAm || bPm ? 12.0 : 23.0;
    if (adPart[0] >= dHourLimit + 1.0 || adPart[1] >= 60.0 || adPart[2] >= 60.0)
      return false;
  }

  uint64_t nHoursMs = static_cast<uint64_t>(adPart[0] * 3600000.0);
  const uint64_t nMinutesMs = static_cast<uint64_t>(adPart[1] * 60000.0);
  const uint64_t nSecondsMs = static_cast<uint64_t>(adPart[2] * 1000.0);
  if (bAm || bPm)
    nHoursMs %= 43200000u;
  if (bPm)
    nHoursMs += 43200000u;
  const uint64_t nTime = nHoursMs + nMinutesMs + nSecondsMs;

  if (cSign == '-') {
    SubtractMilliseconds(nTime);
  } else if (cSign == '+') {
    AddMilliseconds(nTime);
  } else {
    nMsOfDay = 0;
    AddMilliseconds(nTime);
  }
  return true;
}

const ADateTime& ADateTime::ParseFreeForm(const AString& text, bool bStartFromToday,
                                          uint32_t* pFlags) {
  std::string cleaned(text.pText);
  for (char& c : cleaned) {
    if (c == ',')
      c = ' ';
  }
  if (bStartFromToday) {
    ADateTime today;
    nDays = today.nDays;
    nMsOfDay = 0;
  }
  uint32_t nFlags = 0;
  if (pFlags)
    *pFlags = 0;
  if (cleaned.empty())
    return *this;

  std::vector<AString> words = SplitWords(AString(cleaned.c_str()));
  for (size_t i = 0; i < words.size(); ++i) {
    // "Jan5" reads as "Jan" then "5", "today+1:30" as "today" then "+1:30".
    if (IsAsciiLetter(words[i].pText[0])) {
      int nCut = 1;
      while (nCut < words[i].nLength && IsAsciiLetter(words[i].pText[nCut]))
        ++nCut;
      if (nCut < words[i].nLength) {
        AString rest = words[i].Mid(nCut);
        words[i] = words[i].Left(nCut);
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
      }
    }
    const AString& word = words[i];
    const char* pszWord = word.pText;

    const int nWeekday = DayFromName(pszWord);
    if (nWeekday >= 0) {
      const unsigned nCurrent = GetWeekday();
      AddMilliseconds(
          static_cast<uint64_t>((static_cast<unsigned>(nWeekday) + 7u - nCurrent) % 7u) * MsPerDay);
      nFlags |= ParsedWeekday;
      continue;
    }
    if (AsciiCompareNoCase(pszWord, "now") == 0) {
      Now(false);
      nFlags |= ParsedTime | ParsedDate;
      continue;
    }
    const bool bToday = AsciiCompareNoCase(pszWord, "today") == 0;
    const bool bYesterday = AsciiCompareNoCase(pszWord, "yesterday") == 0;
    const bool bTomorrow = AsciiCompareNoCase(pszWord, "tomorrow") == 0;
    if (bToday || bYesterday || bTomorrow) {
      ADateTime today;
      nDays = today.nDays;
      if (bYesterday)
        SubtractMilliseconds(MsPerDay);
      if (bTomorrow)
        AddMilliseconds(MsPerDay);
      nFlags |= ParsedDate;
      continue;
    }
    if (AsciiCompareNoCase(pszWord, "lastmonth") == 0) {
      const ADateFields fields = ToCalendar();
      const unsigned nPrevious =
          fields.nMonth == 1 ? 31u : DaysInMonthOfYear(fields.nMonth - 1, fields.nYear);
      SubtractMilliseconds(static_cast<uint64_t>(nPrevious) * MsPerDay);
      nFlags |= ParsedDate;
      continue;
    }
    if (AsciiCompareNoCase(pszWord, "nextmonth") == 0) {
      const ADateFields fields = ToCalendar();
      AddMilliseconds(static_cast<uint64_t>(DaysInMonthOfYear(fields.nMonth, fields.nYear)) *
                      MsPerDay);
      nFlags |= ParsedDate;
      continue;
    }
    if (word.nLength > 1 && strpbrk(pszWord + 1, "-/")) {
      if (ApplyDateWord(word))
        nFlags |= ParsedDate;
      continue;
    }
    if (ApplyTimeWord(word))
      nFlags |= ParsedTime;
  }
  if (pFlags)
    *pFlags = nFlags;
  return *this;
}
