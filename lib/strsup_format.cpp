#include "lib/strsup.h"

#include <cinttypes>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <new>

#include "lib/EvalNumber.h"
#include "lib/misc.h"

namespace {

// Most formatted texts are short: they are formatted on the stack and only a longer one takes
// the library's full-size block, so that a string built from many small pieces (a recording's
// zone list, a diagnostic line) does not clear 32 KB for each of them.
constexpr int ShortFormatLength = 511;

// Formats in the "C" locale and hands the text, cut at MAX_FORMATTED_LENGTH characters, to
// Use (text, length); answers false, without calling Use, when the format can't be applied.
template <typename UseText>
bool FormatLocaleFree(const char* pszFormat, va_list va, UseText Use)
    __attribute__((format(printf, 1, 0)));

template <typename UseText> bool FormatLocaleFree(const char* pszFormat, va_list va, UseText Use) {
  if (!pszFormat)
    return false;
  char szShort[ShortFormatLength + 1];
  va_list vaAgain;
  va_copy(vaAgain, va);
  int n;
  {
    ACLocaleScope Scope;
    n = vsnprintf(szShort, sizeof(szShort), pszFormat, va);
  }
  if (n >= 0 && n <= ShortFormatLength) {
    va_end(vaAgain);
    Use(szShort, n);
    return true;
  }
  char* pBlock = nullptr;
  n = n < 0 ? -1 : FormatAlloc(&pBlock, pszFormat, vaAgain);
  va_end(vaAgain);
  if (n < 0)
    return false;
  Use(pBlock, n);
  free(pBlock);
  return true;
}

} // namespace

// ---- printf-style formatting -------------------------------------------------------------

void AString::Printf(const char* pszFormat, ...) {
  va_list va;
  va_start(va, pszFormat);
  VPrintf(pszFormat, va);
  va_end(va);
}

void AString::VPrintf(const char* pszFormat, va_list va) {
  // The text is formatted into its own buffer first, so an argument may be this string's text.
  // An empty text (n of 0) clears the string, as a format that can't be applied does.
  if (!FormatLocaleFree(pszFormat, va, [this](const char* pText, int n) { Assign(pText, n); }))
    Clear();
}

void AString::AppendF(const char* pszFormat, ...) {
  va_list va;
  va_start(va, pszFormat);
  AppendV(pszFormat, va);
  va_end(va);
}

void AString::AppendV(const char* pszFormat, va_list va) {
  FormatLocaleFree(pszFormat, va, [this](const char* pText, int n) { Append(pText, n); });
}

AString AString::Formatify(const char* pszFormat, ...) {
  va_list va;
  va_start(va, pszFormat);
  AString Result = VFormatify(pszFormat, va);
  va_end(va);
  return Result;
}

AString AString::VFormatify(const char* pszFormat, va_list va) {
  AString Result;
  Result.VPrintf(pszFormat, va);
  return Result;
}

// ---- Hexadecimal forms -------------------------------------------------------------------

AString& AString::SetHex(int64_t n, bool bPad) {
  return SetHex(uint64_t(n), bPad);
}

AString& AString::SetHex(uint64_t n, bool bPad) {
  if (bPad)
    Printf("$%016" PRIx64, n);
  else
    Printf("$%" PRIx64, n);
  return *this;
}

AString& AString::SetHex(int32_t n, bool bPad) {
  return SetHex(uint32_t(n), bPad);
}

AString& AString::SetHex(uint32_t n, bool bPad) {
  if (bPad)
    Printf("$%08" PRIx32, n);
  else
    Printf("$%" PRIx32, n);
  return *this;
}

AString& AString::SetHexBits(uint64_t nBits) {
  Printf("#%016" PRIx64, nBits);
  return *this;
}

// ---- Numbers to text ---------------------------------------------------------------------

AString::AString(int32_t n) {
  AValue(n).ToString(*this);
}
AString::AString(uint32_t n) {
  AValue(n).ToString(*this);
}
AString::AString(int64_t n) {
  AValue(n).ToString(*this);
}
AString::AString(uint64_t n) {
  AValue(n).ToString(*this);
}
AString::AString(long long n) {
  AValue(n).ToString(*this);
}
AString::AString(unsigned long long n) {
  AValue(n).ToString(*this);
}
AString::AString(float f) {
  AValue(f).ToString(*this);
}
AString::AString(double d) {
  AValue(d).ToString(*this);
}

AString& AString::operator=(int32_t n) {
  AValue(n).ToString(*this);
  return *this;
}

AString& AString::operator=(uint32_t n) {
  AValue(n).ToString(*this);
  return *this;
}

AString& AString::operator=(int64_t n) {
  AValue(n).ToString(*this);
  return *this;
}

AString& AString::operator=(uint64_t n) {
  AValue(n).ToString(*this);
  return *this;
}

AString& AString::operator=(long long n) {
  AValue(n).ToString(*this);
  return *this;
}

AString& AString::operator=(unsigned long long n) {
  AValue(n).ToString(*this);
  return *this;
}

AString& AString::operator=(float f) {
  AValue(f).ToString(*this);
  return *this;
}

AString& AString::operator=(double d) {
  AValue(d).ToString(*this);
  return *this;
}

// ---- Text to numbers ---------------------------------------------------------------------

int64_t AString::ToInt64() const {
  AValue Value;
  Value.Parse(pText, true, nullptr, nullptr);
  return Value.GetInt64();
}

uint64_t AString::ToUInt64() const {
  return uint64_t(ToInt64());
}
int32_t AString::ToInt() const {
  return int32_t(ToInt64());
}
uint32_t AString::ToUnsigned() const {
  return uint32_t(ToInt64());
}
int32_t AString::ToLong() const {
  return int32_t(ToInt64());
}
uint32_t AString::ToUnsignedLong() const {
  return uint32_t(ToInt64());
}
int16_t AString::ToShort() const {
  return int16_t(ToInt64());
}
uint16_t AString::ToUnsignedShort() const {
  return uint16_t(ToInt64());
}
char AString::ToChar() const {
  return char(ToInt64());
}
uint8_t AString::ToUnsignedChar() const {
  return uint8_t(ToInt64());
}
bool AString::ToBool() const {
  return ToInt64() != 0;
}

double AString::ToDouble() const {
  AValue Value;
  Value.Parse(pText, true, nullptr, nullptr);
  return Value.GetDouble();
}

float AString::ToFloat() const {
  return float(ToDouble());
}

AValue AString::ParseValueAt(int nPos, int* pnEnd, bool bAllowModifiers, const char* pszTerminators,
                             AString* pError) const {
  AValue Value;
  int nEnd = Value.Parse(*this, nPos, bAllowModifiers, pszTerminators, pError);
  if (pnEnd)
    *pnEnd = nEnd;
  return Value;
}

// ---- Time text ---------------------------------------------------------------------------

void AString::SetTime(int64_t t) {
  static const char* const apszDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const apszMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t tt = time_t(t);
  struct tm Tm;
  // The fixed layout has room for four year digits; anything else is a time we cannot show.
  if (!localtime_r(&tt, &Tm) || Tm.tm_year < -1900 || Tm.tm_year > 9999 - 1900 || Tm.tm_wday < 0 ||
      Tm.tm_wday > 6 || Tm.tm_mon < 0 || Tm.tm_mon > 11) {
    Clear();
    return;
  }
  Printf("%s %s%3d %.2d:%.2d:%.2d %d", apszDays[Tm.tm_wday], apszMonths[Tm.tm_mon], Tm.tm_mday,
         Tm.tm_hour, Tm.tm_min, Tm.tm_sec, Tm.tm_year + 1900);
}

void AString::SetToNow() {
  int64_t nMs = GetCalendarTimeMs();
  int64_t nSeconds = nMs / 1000 - (nMs % 1000 < 0 ? 1 : 0);
  SetTime(nSeconds);
}

// ---- Placeholders ------------------------------------------------------------------------

int AString::FindPlaceholder(int* pnLength) const {
  if (pnLength)
    *pnLength = 0;
  int i = 0;
  while (i < nLength) {
    if (pText[i] != '%') {
      i++;
      continue;
    }
    if (pText[i + 1] == '%') {
      i += 2;
      continue;
    }
    for (int j = i + 1; j < nLength; j++) {
      char c = pText[j];
      if (c == '%')
        return -1;
      if (strchr("uidxefpsc", AsciiToLower(c))) {
        if (pnLength)
          *pnLength = j - i + 1;
        return i;
      }
    }
    return -1;
  }
  return -1;
}

namespace {

enum class ArgClass { Int32, Int64, Floating, Text };

// The format to hand the formatter for one placeholder and a value of the given class, or
// false when the placeholder does not fit the value.  A mismatched conversion would make
// the formatter read an argument that was never passed ("%s" for an integer, "%n", '*'), so
// only these forms pass:
//   '%' [flags "-+ #0'"] [width digits] ['.' precision digits] [length letters] conversion
// The length letters are replaced by the value's own ("ll" for 64-bit integers, none
// otherwise; "h" and "hh" are kept for 32-bit integers, whose argument is an int either way).
bool BuildPlaceholderFormat(const char* p, int n, ArgClass Class, AString& Format) {
  int i = 1;
  while (i < n - 1 && strchr("-+ #0'", p[i]))
    i++;
  while (i < n - 1 && p[i] >= '0' && p[i] <= '9')
    i++;
  if (i < n - 1 && p[i] == '.') {
    i++;
    while (i < n - 1 && p[i] >= '0' && p[i] <= '9')
      i++;
  }
  int nSpecEnd = i;
  bool bShort = false;
  while (i < n - 1 && strchr("hlLqjzt", p[i])) {
    bShort = bShort || p[i] == 'h';
    i++;
  }
  if (i != n - 1)
    return false;
  char cConversion = p[n - 1];

  const char* pszLength = "";
  switch (Class) {
  case ArgClass::Int32:
    if (!strchr("diuxXc", cConversion))
      return false;
    if (bShort)
      pszLength = (i - nSpecEnd == 2 && p[nSpecEnd + 1] == 'h') ? "hh" : "h";
    break;
  case ArgClass::Int64:
    if (!strchr("diuxX", cConversion))
      return false;
    pszLength = "ll";
    break;
  case ArgClass::Floating:
    if (!strchr("eEfF", cConversion))
      return false;
    break;
  case ArgClass::Text:
    if (cConversion != 's')
      return false;
    break;
  }
  Format.Assign(p, nSpecEnd);
  Format += pszLength;
  Format += cConversion;
  return true;
}

// The placeholder's format has been checked against the value's type just above each call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename T> AString FormatChecked(const AString& Format, T Value) {
  return AString::Formatify(Format.pText, Value);
}
#pragma GCC diagnostic pop

template <typename T>
AString ReplaceFirstPlaceholder(const AString& Pattern, ArgClass Class, T Value) {
  int nLength = 0;
  int nPos = Pattern.FindPlaceholder(&nLength);
  AString Format;
  if (nPos < 0 || !BuildPlaceholderFormat(Pattern.pText + nPos, nLength, Class, Format))
    return Pattern;
  AString Result = Pattern.Left(nPos);
  Result += FormatChecked(Format, Value);
  Result.Append(Pattern.pText + nPos + nLength);
  return Result;
}

} // namespace

AString AString::ReplacePlaceholder(int32_t n) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Int32, n);
}

AString AString::ReplacePlaceholder(uint32_t n) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Int32, n);
}

AString AString::ReplacePlaceholder(int64_t n) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Int64, (long long)n);
}

AString AString::ReplacePlaceholder(uint64_t n) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Int64, (unsigned long long)n);
}

AString AString::ReplacePlaceholder(long long n) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Int64, n);
}

AString AString::ReplacePlaceholder(unsigned long long n) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Int64, n);
}

AString AString::ReplacePlaceholder(float f) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Floating, double(f));
}

AString AString::ReplacePlaceholder(double d) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Floating, d);
}

AString AString::ReplacePlaceholder(const AString& Text) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Text, Text.pText);
}

AString AString::ReplacePlaceholder(const char* pszText) const {
  return ReplaceFirstPlaceholder(*this, ArgClass::Text, pszText ? pszText : "");
}

// ---- AStringUpdate -----------------------------------------------------------------------

AStringUpdate::AStringUpdate(AString* pTarget, int nBufferSize) {
  Attach(pTarget, nBufferSize);
}

AStringUpdate::~AStringUpdate() {
  Flush();
  delete[] pBuffer;
}

bool AStringUpdate::Attach(AString* pTarget, int nBufferSize) {
  Flush();
  delete[] pBuffer;
  pString = nullptr;
  pBuffer = nullptr;
  nUsed = 0;
  nSize = 0;
  if (!pTarget)
    return false;
  // One byte is kept free, so fewer than two would leave no room for a character.
  if (nBufferSize < 2)
    nBufferSize = 2;
  pBuffer = new (std::nothrow) char[size_t(nBufferSize)];
  if (!pBuffer)
    return false;
  pString = pTarget;
  nSize = nBufferSize;
  return true;
}

void AStringUpdate::PutChar(char c) {
  if (!pString || !pBuffer)
    return;
  pBuffer[nUsed++] = c;
  if (nUsed >= nSize - 1)
    Flush();
}

void AStringUpdate::Put(const char* pszText) {
  Write(pszText);
}

void AStringUpdate::Write(const char* pszText) {
  if (!pString || !pBuffer || !pszText)
    return;
  size_t n = strlen(pszText);
  if (size_t(nUsed) + n < size_t(nSize - 1)) {
    memcpy(pBuffer + nUsed, pszText, n);
    nUsed += int(n);
    return;
  }
  Flush();
  if (n >= size_t(nSize - 1)) {
    pString->Append(pszText, -1);
    return;
  }
  memcpy(pBuffer, pszText, n);
  nUsed = int(n);
}

void AStringUpdate::Write(const AString& Text) {
  if (!pString)
    return;
  Flush();
  pString->Append(Text);
}

void AStringUpdate::Flush() {
  if (pString && pBuffer && nUsed > 0) {
    pBuffer[nUsed] = 0;
    pString->Append(pBuffer, nUsed);
  }
  nUsed = 0;
}

int AStringUpdate::Length() const {
  return (pString && pBuffer) ? pString->nLength + nUsed : 0;
}
