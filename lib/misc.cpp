/*
 * Supplies small independent helpers, most of which work only on their arguments or on variables
 * the caller passes by reference. Messages run from DebugPrint through FormatAlloc, which formats
 * under an ACLocaleScope, to the diagnostics sink; GrowArray reports its failures that way, while
 * broken size rules in the byte swapping and ring code end in LibraryAssertFailed. The state kept
 * between calls is the C locale handle, the replaceable tick and calendar sources with their test
 * values, the cached byte order and one untyped global pointer. RunCommand starts a shell and
 * leaves the waiting to WaitForChild, which reads the monotonic clock directly, so the clock hooks
 * do not change its time-outs.
 */
#include "lib/misc.h"

#include "lib/DebugLog.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// One byte more than the longest text, for the terminating zero.
constexpr size_t kFormatBlockSize = MAX_FORMATTED_LENGTH + 1;

// Writes the whole text to standard error, going on after short writes and
// interrupted calls so that a message is never cut part way.
void WriteToStderr(const char* pText, size_t nLength) {
  while (nLength > 0) {
    ssize_t n = write(STDERR_FILENO, pText, nLength);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      // Any other error ends the attempt, as there is no further place to report it.
      return;
    }
    pText += n;
    nLength -= static_cast<size_t>(n);
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Diagnostics

ACLocaleScope::ACLocaleScope() {
  // Created on first use and kept for the life of the process, so later scopes share one handle.
  // If creation fails, the scope changes nothing and m_pPrevious stays null.
  static locale_t s_CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  if (s_CLocale) {
    // uselocale affects only the calling thread and answers the locale that was in force. Each
    // scope therefore has to end on the thread that began it, inner scopes before outer ones.
    m_pPrevious = uselocale(s_CLocale);
  }
}

ACLocaleScope::~ACLocaleScope() {
  if (m_pPrevious) {
    uselocale(static_cast<locale_t>(m_pPrevious));
  }
}

// The argument list is used up by the call: the caller may only va_end it afterwards, and needs a
// va_copy made beforehand to format again.
int32_t FormatAlloc(char** ppBuffer, const char* pszFormat, va_list va) {
  char* pBuffer = static_cast<char*>(calloc(1, kFormatBlockSize));
  *ppBuffer = pBuffer;
  if (pBuffer == nullptr) {
    return -1;
  }
  ACLocaleScope Scope;
  int n = vsnprintf(pBuffer, kFormatBlockSize, pszFormat, va);
  if (n < 0) {
    // The caller gets null with the -1, so it has nothing to release on either failure path.
    free(pBuffer);
    *ppBuffer = nullptr;
    return -1;
  }
  // vsnprintf answers the length the whole output would have had; the block
  // holds only what fitted.
  return n > MAX_FORMATTED_LENGTH ? MAX_FORMATTED_LENGTH : n;
}

void DebugPrint(const char* pszFormat, ...) {
  char* pBuffer = nullptr;
  va_list va;
  va_start(va, pszFormat);
  int32_t n = FormatAlloc(&pBuffer, pszFormat, va);
  va_end(va);
  // Skips both a failure (-1) and an empty message (0). On failure pBuffer is null, which free
  // accepts.
  if (n > 0) {
    WriteDiagnostics(pBuffer, static_cast<size_t>(n));
  }
  free(pBuffer);
}

void LibraryAssertFailed(const char* pszCondition, const char* pszFile, int nLine) {
  // A stack buffer: the heap may be what is broken.
  char szText[2048];
  int n = snprintf(szText, sizeof(szText), "Assertion failed: %s, file %s, line %d\n", pszCondition,
                   pszFile, nLine);
  if (n > 0) {
    // snprintf answers the untruncated length. From 2048 upward the text was cut, and only the
    // 2047 characters before the terminating zero are valid to write.
    const size_t nLength =
        n < static_cast<int>(sizeof(szText)) ? static_cast<size_t>(n) : sizeof(szText) - 1;
    // The program is about to end: whoever started it is told, and the log keeps it too.
    WriteToStderr(szText, nLength);
    // When the diagnostics already go to standard error, a second write would show the message
    // twice.
    if (!DiagnosticsOnStandardError())
      WriteDiagnostics(szText, nLength);
  }
  abort();
}

// ---------------------------------------------------------------------------
// Clocks

namespace {

// A null source means the system clock. The context pointer is handed back to the source unchanged
// on every call, so whatever it points to must outlive the hook.
TickSourceFn g_pTickSource = nullptr;
void* g_pTickContext = nullptr;
CalendarSourceFn g_pCalendarSource = nullptr;
void* g_pCalendarContext = nullptr;

uint32_t g_nTestTick = 0;
int64_t g_nTestCalendarMs = 0;

uint32_t FixedTick(void*) {
  return g_nTestTick;
}
int64_t FixedCalendar(void*) {
  return g_nTestCalendarMs;
}

// Widens the seconds before multiplying, so the product is 64-bit even where time_t is narrower.
// The division drops the part of a millisecond: 2 s and 1,999,999 ns give 2001.
int64_t ClockMs(clockid_t id) {
  struct timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

uint32_t GetTickCount() {
  if (g_pTickSource != nullptr) {
    return g_pTickSource(g_pTickContext);
  }
  return static_cast<uint32_t>(ClockMs(CLOCK_MONOTONIC));
}

uint64_t GetMonotonicMs() {
  return static_cast<uint64_t>(ClockMs(CLOCK_MONOTONIC));
}

// The unsigned subtraction stays right across the wrap of the tick: since 4294967291 and now 5
// give an elapsed 10, so a wait of 30 has 20 left. Testing elapsed first keeps the second
// subtraction from wrapping.
uint32_t TicksLeft(uint32_t nNow, uint32_t nSince, uint32_t nWaitMs) {
  const uint32_t nElapsed = nNow - nSince;
  return nElapsed >= nWaitMs ? 0u : nWaitMs - nElapsed;
}

int64_t GetCalendarTimeMs() {
  if (g_pCalendarSource != nullptr) {
    return g_pCalendarSource(g_pCalendarContext);
  }
  return ClockMs(CLOCK_REALTIME);
}

void SetTickSource(TickSourceFn pFn, void* pContext) {
  g_pTickSource = pFn;
  g_pTickContext = pContext;
}

void SetCalendarSource(CalendarSourceFn pFn, void* pContext) {
  g_pCalendarSource = pFn;
  g_pCalendarContext = pContext;
}

// Installs the fixed source as well as storing the value, so it replaces a source set earlier
// through SetTickSource.
void SetTestTickCount(uint32_t nTick) {
  g_nTestTick = nTick;
  SetTickSource(FixedTick, nullptr);
}

// Counts on from the last test value, not from the system clock: without an earlier
// SetTestTickCount it starts at 0, and it switches the fixed clock on.
void AdvanceTestTickCount(uint32_t nMs) {
  SetTestTickCount(g_nTestTick + nMs);
}

// Removes whichever source is installed, custom ones included. g_nTestTick keeps its value, so a
// later advance goes on from there.
void ClearTestTickCount() {
  SetTickSource(nullptr, nullptr);
}

void SetTestCalendarTime(int64_t nMsSince1970) {
  g_nTestCalendarMs = nMsSince1970;
  SetCalendarSource(FixedCalendar, nullptr);
}

// Works like AdvanceTestTickCount: it adds to the stored test time, which starts at 0 (1970), and
// installs the fixed source.
void AdvanceTestCalendarTime(int64_t nMs) {
  SetTestCalendarTime(g_nTestCalendarMs + nMs);
}

void ClearTestCalendarTime() {
  SetCalendarSource(nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Byte order

uint16_t Swap16(uint16_t n) {
  // The shifts work on a promoted int, so the cast has to drop the upper bits: 0x1234 gives
  // 0x123412 and then 0x3412.
  return static_cast<uint16_t>((n >> 8) | (n << 8));
}

uint32_t Swap32(uint32_t n) {
  return (n >> 24) | ((n >> 8) & 0x0000FF00u) | ((n << 8) & 0x00FF0000u) | (n << 24);
}

// Reverses each half and exchanges the halves: in 0x0102030405060708 the low half becomes
// 0x08070605 and moves to the top, giving 0x0807060504030201.
uint64_t Swap64(uint64_t n) {
  return (static_cast<uint64_t>(Swap32(static_cast<uint32_t>(n))) << 32) |
         Swap32(static_cast<uint32_t>(n >> 32));
}

float SwapFloat(float x) {
  SwapItem(&x, sizeof(x));
  return x;
}

double SwapDouble(double x) {
  SwapItem(&x, sizeof(x));
  return x;
}

namespace {

// Exchanges bytes from both ends towards the middle, so an odd N leaves its middle byte in place.
// Working on bytes means that pBuffer needs no particular alignment.
template <size_t N> void SwapN(void* pBuffer, size_t nCount) {
  unsigned char* p = static_cast<unsigned char*>(pBuffer);
  for (size_t i = 0; i < nCount; i++, p += N) {
    for (size_t k = 0; k < N / 2; k++) {
      unsigned char c = p[k];
      p[k] = p[N - 1 - k];
      p[N - 1 - k] = c;
    }
  }
}

} // namespace

// Indexed by item size, so the order of the entries matters. The extern declaration in the header
// gives this const table external linkage.
const SwapItemsFn SwapFuncs[17] = {
    nullptr,  nullptr,   SwapN<2>,  SwapN<3>,  SwapN<4>,  SwapN<5>,  SwapN<6>,  SwapN<7>,  SwapN<8>,
    SwapN<9>, SwapN<10>, SwapN<11>, SwapN<12>, SwapN<13>, SwapN<14>, SwapN<15>, SwapN<16>,
};

void SwapItems(void* pBuffer, size_t itemsize, size_t count) {
  // Must come before the lookup, since a larger size would index past the table. Sizes 0 and 1
  // pass and then meet a null entry.
  QM_ASSERT(itemsize < NUMBEROF(SwapFuncs));
  if (SwapFuncs[itemsize] != nullptr) {
    SwapFuncs[itemsize](pBuffer, count);
  }
}

void SwapItem(void* pBuffer, size_t nbytes) {
  QM_ASSERT(nbytes < NUMBEROF(SwapFuncs));
  if (SwapFuncs[nbytes] != nullptr) {
    SwapFuncs[nbytes](pBuffer, 1);
  }
}

bool IsBigEndianHost() {
  // Looks at the first byte in memory of the number 1: it is 0 when the most significant byte
  // comes first. Worked out once, on the first call.
  static const bool bBigEndian = [] {
    uint32_t n = 1;
    unsigned char c;
    memcpy(&c, &n, 1);
    return c == 0;
  }();
  return bBigEndian;
}

bool IsSwapNeeded(bool bBigEndianData) {
  static const bool bHostBigEndian = IsBigEndianHost();
  return bBigEndianData != bHostBigEndian;
}

namespace {
void* g_pGlobalPointer = nullptr;
}

void* SetGlobalPointer(void* p) {
  g_pGlobalPointer = p;
  return p;
}

void* GetGlobalPointer() {
  return g_pGlobalPointer;
}

// ---------------------------------------------------------------------------
// Integer arithmetic

int64_t MulDiv64(int32_t a, int32_t b, int32_t c) {
  if (c == 0) {
    return 0;
  }
  // The product is formed in 64 bits and the quotient is truncated toward zero: 7 * 1 / 2 gives 3,
  // and -7 * 1 / 2 gives -3.
  return static_cast<int64_t>(a) * b / c;
}

uint64_t MulDiv64U(uint32_t a, uint32_t b, uint32_t c) {
  if (c == 0) {
    return 0;
  }
  return static_cast<uint64_t>(a) * b / c;
}

int64_t MulDiv64Round(int32_t a, int32_t b, int32_t c) {
  if (c == 0) {
    return 0;
  }
  int64_t nProduct = static_cast<int64_t>(a) * b;
  // Half of the divisor's magnitude; c is widened before negation because -INT32_MIN does not fit
  // in 32 bits. Giving it the product's sign moves the sum away from zero: 5 / 3 becomes 6 / 3 =
  // 2, while 4 / 3 becomes 5 / 3 = 1.
  int64_t nHalf = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  return (nProduct < 0 ? nProduct - nHalf : nProduct + nHalf) / c;
}

uint64_t MulDiv64URound(uint32_t a, uint32_t b, uint32_t c) {
  if (c == 0) {
    return 0;
  }
  return (static_cast<uint64_t>(a) * b + c / 2) / c;
}

int32_t MulDivRoundDouble(double x, int32_t mul, int32_t div) {
  if (div == 0) {
    return 0;
  }
  double dProduct = x * mul;
  // The half is added to the product, not to the quotient, so it weighs less as div grows: 7 * 1
  // over 2 gives 7.5 / 2 = 3.75 and so 3, where MulDiv64Round gives 4.
  double dQuotient = (dProduct < 0 ? dProduct - 0.5 : dProduct + 0.5) / div;
  // Converting a double outside int32_t is undefined: saturate first.
  if (!(dQuotient > INT32_MIN - 1.0)) {
    return std::isnan(dQuotient) ? 0 : INT32_MIN;
  }
  // NaN has already left through the test above, which is written with a negation so that NaN
  // falls into it.
  if (!(dQuotient < INT32_MAX + 1.0)) {
    return INT32_MAX;
  }
  return static_cast<int32_t>(dQuotient);
}

namespace {
int32_t ClampToInt32(int64_t n) {
  return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}
} // namespace

int32_t AddClamped(int32_t a, int32_t b, int32_t max) {
  // 64-bit so that max - a and a + b cannot overflow.
  if (static_cast<int64_t>(max) - a < b) {
    return max;
  }
  // With a negative b the sum can still fall below INT32_MIN, which max does not guard against.
  return ClampToInt32(static_cast<int64_t>(a) + b);
}

uint32_t AddClampedU(uint32_t a, uint32_t b, uint32_t max) {
  return max - a < b ? max : a + b;
}

int32_t SubClamped(int32_t a, int32_t b) {
  if (a < b) {
    return 0;
  }
  // A negative b can push the difference past the top: INT32_MAX minus -1 saturates at INT32_MAX.
  return ClampToInt32(static_cast<int64_t>(a) - b);
}

uint32_t SubClampedU(uint32_t a, uint32_t b) {
  return a < b ? 0 : a - b;
}

// Treats 255 as one whole: 128 * 128 / 255 gives 64, and 255 times b gives b for b in 0..255.
int32_t MulDiv255Clamped(int32_t a, int32_t b) {
  int64_t n = static_cast<int64_t>(a) * b / 255;
  return n < 0 ? 0 : n > 255 ? 255 : static_cast<int32_t>(n);
}

// ---------------------------------------------------------------------------
// Smoothing

double RoundToDouble(double x) {
  // volatile makes each step a real store, so the sum is rounded to double.
  volatile double d = x + 1e-308;
  // For an x of ordinary size the offset is lost in rounding and x comes back unchanged; -0.0
  // becomes 1e-308 and then +0.0.
  d = d - 1e-308;
  return d;
}

// Covers the fraction rate of the remaining distance: from 0 to 10 at rate 0.25 it gives 2.5, then
// 4.375. Such steps shrink without end, so snap closes the last gap. The call that lands on the
// target still answers true, and the next one false.
bool ApproachValue(double& value, double target, double rate, double snap) {
  if (value == target) {
    return false;
  }
  value = RoundToDouble(value + rate * (target - value));
  if (std::fabs(target - value) <= snap) {
    value = target;
  }
  return true;
}

bool ApproachValueWhole(double& value, double target, double rate) {
  // Taken before the step, for the comparison at the end. Going from 9.2 to 9.4 answers false,
  // from 9.9 to 10 true. Without the snap, the value could creep up on 10 and keep showing 9.
  double dWholeBefore = std::trunc(value);
  if (value == target) {
    return false;
  }
  value = RoundToDouble(value + rate * (target - value));
  if (std::fabs(target - value) <= 1e-7) {
    value = target;
  }
  return std::trunc(value) != dWholeBefore;
}

// From 170 to -170 the difference -340 wraps to 20, so at rate 0.5 the angle goes to 180 and not
// back through 0.
bool ApproachAngle(double& angle, double target, double rate, double snap) {
  double d = target - angle;
  WrapAngle180(d);
  angle = RoundToDouble(angle + rate * d);
  // The stored angle may pass 180 and end near 190 for a target of -170. Their plain difference is
  // then about 360, so the wrapped distance is what detects the arrival.
  if (std::fabs(d) <= snap || std::fabs(target - angle) <= snap) {
    angle = target;
  }
  return d != 0;
}

// Moves value by its velocity, draws velocity toward the distance still left, then closes a tenth
// of that distance directly. With value and velocity 0, target 10, rate 0.5 and dt 1, the first
// call gives velocity 5 and value 1, the second velocity 4.5 and value 6.4. Once value equals
// target, velocity is left as it stands and carries into the next move.
bool ApproachValueVelocity(double& value, double& velocity, double target, double rate, double dt,
                           double snap) {
  if (dt == 0) {
    return ApproachValue(value, target, rate, snap);
  }
  if (value == target) {
    return false;
  }
  value += dt * velocity;
  double diff = target - value;
  bool bChanged = false;
  if (diff != velocity) {
    velocity = RoundToDouble(velocity + rate * (diff - velocity));
    if (std::fabs(diff - velocity) <= snap) {
      velocity = diff;
    }
    bChanged = true;
  }
  if (value == target) {
    return bChanged;
  }
  value = RoundToDouble(value + 0.1 * (target - value));
  if (std::fabs(target - value) <= snap) {
    value = target;
  }
  return true;
}

bool ApproachAngleVelocity(double& angle, double& velocity, double target, double rate, double dt,
                           double snap) {
  if (dt == 0) {
    return ApproachAngle(angle, target, rate, snap);
  }
  if (angle == target) {
    return false;
  }
  angle += dt * velocity;
  // The velocity chases the short way round: an unwrapped difference across
  // +-180 would let it settle on the long way and never arrive.
  double diff = target - angle;
  WrapAngle180(diff);

  // Wrapped as well, because diff and velocity may lie on either side of the +-180 seam: diff -170
  // and velocity 170 differ by 20, not by -340.
  double dv = diff - velocity;
  WrapAngle180(dv);
  velocity = RoundToDouble(velocity + rate * dv);
  if (std::fabs(dv) <= snap || std::fabs(diff - velocity) <= snap) {
    velocity = diff;
  }

  double e = target - angle;
  WrapAngle180(e);
  angle = RoundToDouble(angle + 0.1 * e);
  if (std::fabs(e) <= snap || std::fabs(target - angle) <= snap) {
    angle = target;
  }
  return dv != 0 || e != 0;
}

// The upper end is excluded: 180 becomes -180, and 540 goes to 180 and then -180. After fmod the
// magnitude is below 360, so a single step is enough.
double WrapAngle180(double& angle) {
  // Stepping by 360 would never end for an infinite or NaN angle, and would
  // take for ever for a huge one: bring those near the range first.
  if (!std::isfinite(angle)) {
    return angle;
  }
  double a = angle;
  if (std::fabs(a) > 1e6) {
    a = std::fmod(a, 360.0);
  }
  bool bMoved = a != angle;
  while (a >= 180) {
    a -= 360;
    bMoved = true;
  }
  while (a < -180) {
    a += 360;
    bMoved = true;
  }
  if (bMoved) {
    angle = a;
  }
  return angle;
}

// ---------------------------------------------------------------------------
// Ring buffers

namespace {

// Whole cell and fraction of a position. Positions below 0 take the cell
// below (floor), so the fraction is always in [0, 1) and the masked index
// wraps the right way; a position that is not a usable number reads cell 0.
template <typename T> void SplitPosition(T pos, uint32_t nMask, uint32_t& i, T& f) {
  T fl = std::floor(pos);
  // Written as a negation so that NaN is caught too. The bound keeps the conversion to int64_t
  // within range.
  if (!(std::fabs(fl) < static_cast<T>(4e15))) {
    i = 0;
    f = 0;
    return;
  }
  // Going through int64_t keeps negative cells defined: with a mask of 7, position -0.25 has floor
  // -1, which masks to cell 7, and the fraction is 0.75.
  i = static_cast<uint32_t>(static_cast<int64_t>(fl)) & nMask;
  f = pos - fl;
}

void CheckRingLength(uint32_t Length) {
  // The masks Length - 1 wrap an index correctly only for a power of two, and the test below would
  // let 0 through.
  QM_ASSERT(Length != 0);
  QM_ASSERT((Length & (Length - 1)) == 0);
}

template <typename T> T Interpolate(const T* pRing, uint32_t nMask, T pos) {
  uint32_t i;
  T f;
  SplitPosition(pos, nMask, i, f);
  // The right neighbour is masked as well, so the last cell blends into item 0.
  return (1 - f) * pRing[i] + f * pRing[(i + 1) & nMask];
}

// Integrates the piecewise linear curve exactly, cell by cell, and divides by the width of the
// interval.
template <typename T> T Average(const T* pRing, uint32_t Length, T from, T to) {
  CheckRingLength(Length);
  if (from > to) {
    T t = from;
    from = to;
    to = t;
  }
  uint32_t nMask = Length - 1;
  T fl0 = std::floor(from);
  T fl1 = std::floor(to);
  // Inside one cell the curve is a straight line, whose mean is that of its two ends. This path
  // also takes from == to, where the division at the end would be by zero, and positions too large
  // to count cells.
  if (fl0 == fl1 || !(std::fabs(fl0) < static_cast<T>(4e15)) ||
      !(std::fabs(fl1) < static_cast<T>(4e15))) {
    return (Interpolate(pRing, nMask, from) + Interpolate(pRing, nMask, to)) / 2;
  }
  int64_t i0 = static_cast<int64_t>(fl0);
  int64_t i1 = static_cast<int64_t>(fl1);
  T A = 1 - (from - fl0);
  T f1 = to - fl1;
  auto at = [&](int64_t k) { return pRing[static_cast<uint32_t>(k) & nMask]; };
  // S holds twice the area, which saves halving each trapezoid: first the part cell of width A,
  // then the part cell of width f1. For items 0, 1, 2, 3 from 0.5 to 2.5 these give 0.75 and 2.25.
  T S = A * (A * at(i0) + (2 - A) * at(i0 + 1)) + f1 * ((2 - f1) * at(i1) + f1 * at(i1 + 1));
  // Adds the whole cells between the two parts; there are none when i1 is i0 + 1. In the example k
  // = 2 adds 1 + 2, so S is 6 and the mean 6 / 2 / 2 = 1.5.
  for (int64_t k = i0 + 2; k <= i1; k++) {
    S += at(k - 1) + at(k);
  }
  return S / 2 / (to - from);
}

} // namespace

float RingInterpolate(const float* pRing, uint32_t Length, float pos) {
  CheckRingLength(Length);
  return Interpolate(pRing, Length - 1, pos);
}

double RingInterpolate(const double* pRing, uint32_t Length, double pos) {
  CheckRingLength(Length);
  return Interpolate(pRing, Length - 1, pos);
}

void RingInterpolatePair(const float* pRing1, const float* pRing2, uint32_t Length, float pos,
                         float& out1, float& out2) {
  CheckRingLength(Length);
  out1 = Interpolate(pRing1, Length - 1, pos);
  out2 = Interpolate(pRing2, Length - 1, pos);
}

void RingInterpolatePair(const double* pRing1, const double* pRing2, uint32_t Length, double pos,
                         double& out1, double& out2) {
  CheckRingLength(Length);
  out1 = Interpolate(pRing1, Length - 1, pos);
  out2 = Interpolate(pRing2, Length - 1, pos);
}

float RingAverage(const float* pRing, uint32_t Length, float from, float to) {
  return Average(pRing, Length, from, to);
}

double RingAverage(const double* pRing, uint32_t Length, double from, double to) {
  return Average(pRing, Length, from, to);
}

// ---------------------------------------------------------------------------
// Decibels

double AmplitudeToDb(double amplitude, double floorDb) {
  // Zero, negative and NaN amplitudes go to the floor without reaching the logarithm.
  if (amplitude > 0) {
    double db = 20 * std::log10(amplitude);
    if (db > floorDb) {
      return db;
    }
  }
  return floorDb;
}

// Multiplying by 0.05 divides by 20: -20 dB gives 0.1. No level counts as silence: -100 dB gives
// 0.00001, not 0.
double DbToAmplitude(double db) {
  return std::pow(10.0, db * 0.05);
}

// ---------------------------------------------------------------------------
// Arrays

void* GrowArray(void* pArray, int32_t nNeeded, int32_t& nCapacity, size_t nItemSize,
                int32_t nStep) {
  // Strictly greater, because nNeeded is an index and not a count: a capacity of 8 has no index 8.
  // With a step of 4 that request gives a block of 12.
  if (pArray != nullptr && nCapacity > nNeeded) {
    return pArray;
  }
  // A step below 1 would leave index nNeeded outside the new block.
  int64_t nNew =
      static_cast<int64_t>(nCapacity > nNeeded ? nCapacity : nNeeded) + (nStep < 1 ? 1 : nStep);
  // Stays null when a size is refused, so a refusal and a failed calloc share one path. The item
  // size is tested for 0 before it is used as a divisor.
  void* pNew = nullptr;
  // Refuse sizes that overflow the count or the byte size instead of asking
  // the allocator for a wrapped, too small block.
  if (nNew > 0 && nNew <= INT32_MAX && nItemSize > 0 &&
      static_cast<uint64_t>(nNew) <= PTRDIFF_MAX / nItemSize) {
    pNew = calloc(static_cast<size_t>(nNew), nItemSize);
  }
  if (pNew == nullptr) {
    DebugPrint("Failed to allocate %d items of %lu bytes\n", static_cast<int>(nNew),
               static_cast<unsigned long>(nItemSize));
    free(pArray);
    nCapacity = 0;
    return nullptr;
  }
  if (pArray != nullptr && nCapacity > 0) {
    // Copies all the old capacity, as the number of items in use is not known here; calloc has
    // already cleared the rest.
    memcpy(pNew, pArray, static_cast<size_t>(nCapacity) * nItemSize);
  }
  free(pArray);
  nCapacity = static_cast<int32_t>(nNew);
  return pNew;
}

// ---------------------------------------------------------------------------
// Processes

namespace {

int32_t ExitCodeOf(int nStatus) {
  if (WIFEXITED(nStatus)) {
    return WEXITSTATUS(nStatus);
  }
  if (WIFSIGNALED(nStatus)) {
    // A command killed by signal 9 answers 137, the same number as one that exits with 137 itself.
    return 128 + WTERMSIG(nStatus);
  }
  return -1;
}

enum class ChildWait { Ended, TimedOut, Lost };

// Waits for the child up to nTimeoutMs; Ended once it has ended and been
// reaped (nStatus filled), Lost when it can't be waited for. A descriptor on
// the process lets poll() wake the moment the child ends; kernels without one
// are polled every millisecond.
ChildWait WaitForChild(pid_t pid, uint32_t nTimeoutMs, int& nStatus) {
  struct timespec tsStart;
  clock_gettime(CLOCK_MONOTONIC, &tsStart);
  int nPidFd = -1;
#ifdef SYS_pidfd_open
  // The child stays a zombie until waitpid reaps it, so its pid cannot have passed to another
  // process by now. A failure gives -1 and selects the sleeping path.
  nPidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
  ChildWait result = ChildWait::TimedOut;
  for (;;) {
    // Checked before the clock, so a child that has already ended counts as Ended even with a
    // time-out of 0. An answer of 0 means it is still running.
    pid_t r = waitpid(pid, &nStatus, WNOHANG);
    if (r == pid) {
      result = ChildWait::Ended;
      break;
    }
    if (r < 0 && errno != EINTR) {
      result = ChildWait::Lost;
      break;
    }
    struct timespec tsNow;
    clock_gettime(CLOCK_MONOTONIC, &tsNow);
    int64_t nElapsed =
        (tsNow.tv_sec - tsStart.tv_sec) * 1000 + (tsNow.tv_nsec - tsStart.tv_nsec) / 1000000;
    int nWait = 1;
    if (nTimeoutMs != RUNCOMMAND_INFINITE) {
      if (nElapsed >= nTimeoutMs) {
        break;
      }
      int64_t nLeft = static_cast<int64_t>(nTimeoutMs) - nElapsed;
      // Waits at most a second at a time, then checks the child and the clock again. This bound
      // serves poll only; the path without a descriptor sleeps one millisecond.
      nWait = nLeft > 1000 ? 1000 : static_cast<int>(nLeft);
    } else {
      nWait = 1000;
    }
    if (nPidFd >= 0) {
      struct pollfd pfd = {nPidFd, POLLIN, 0};
      poll(&pfd, 1, nWait);
    } else {
      struct timespec ts = {0, 1000000};
      nanosleep(&ts, nullptr);
    }
  }
  if (nPidFd >= 0) {
    close(nPidFd);
  }
  return result;
}

} // namespace

int32_t RunCommand(const char* pszCommand, uint32_t nTimeoutMs) {
  if (pszCommand == nullptr) {
    return -1;
  }
  // The child leads a process group of its own, so that on a time-out the
  // shell and whatever it started can be ended together.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    return -1;
  }
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id, which the kill of -pid below relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  char szShell[] = "/bin/sh";
  char szDashC[] = "-c";
  char* apArgs[] = {szShell, szDashC, const_cast<char*>(pszCommand), nullptr};
  pid_t pid = -1;
  // A non-zero answer is the error number itself, so errno is not consulted.
  int nError = posix_spawn(&pid, "/bin/sh", nullptr, &attr, apArgs, environ);
  posix_spawnattr_destroy(&attr);
  if (nError != 0) {
    return -1;
  }

  int nStatus = 0;
  switch (WaitForChild(pid, nTimeoutMs, nStatus)) {
  case ChildWait::Ended:
    return ExitCodeOf(nStatus);
  // waitpid can fail like this when the process ignores SIGCHLD, as the system then discards the
  // status of ended children.
  case ChildWait::Lost:
    return -1;
  case ChildWait::TimedOut:
    break;
  }
  // Given up on: end the command and reap it, so that no zombie is left
  // behind and nothing keeps running unseen.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this wait has no time-out; only an interrupted call is repeated.
  while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
  }
  // Exit statuses end at 255, so 259 cannot be mistaken for one.
  return RUNCOMMAND_STILL_RUNNING;
}
