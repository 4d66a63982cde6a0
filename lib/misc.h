#pragma once
// Free helpers the whole library leans on: the diagnostics sink, the fatal
// consistency check, the millisecond tick and the calendar clock (both with
// test hooks), byte-order reversal, clamped and 64-bit integer arithmetic,
// the smoothing steps of animated values, ring-buffer interpolation,
// decibels, array growth and running a shell command.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Number of elements of a true array (not of a pointer).
#define NUMBEROF(a) (sizeof(a) / sizeof((a)[0]))

// ---------------------------------------------------------------------------
// Diagnostics

// Largest text one message or one formatting call produces; longer output is cut.
constexpr int32_t MAX_FORMATTED_LENGTH = 32767;

// Formats a message and writes it to the diagnostics (the user's log file, or
// standard error under QM_DEBUG: lib/DebugLog.h) in one piece, exactly as
// formatted (nothing is added: messages carry their own "\n"). Output beyond
// MAX_FORMATTED_LENGTH characters is cut. Nothing is written when the
// formatting block can't be had.
void DebugPrint(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// While one lives, this thread formats and parses in the "C" locale, whatever
// locale the toolkit or the user has set: number text never carries a decimal
// comma. Scopes nest.
class ACLocaleScope {
public:
  ACLocaleScope();
  ~ACLocaleScope();
  ACLocaleScope(const ACLocaleScope&) = delete;
  ACLocaleScope& operator=(const ACLocaleScope&) = delete;

private:
  void* m_pPrevious{nullptr};
};

// Formats (in the "C" locale) into a fresh zero-filled block of MAX_FORMATTED_LENGTH + 1 bytes,
// stored in *ppBuffer, and answers the number of characters in it (at most
// MAX_FORMATTED_LENGTH; longer output is cut). The caller releases the block
// with free(). Answers -1 and stores null when the block can't be had or the
// format can't be applied.
int32_t FormatAlloc(char** ppBuffer, const char* pszFormat, va_list va)
    __attribute__((format(printf, 2, 0)));

// The library's consistency check: a failure is a bug in our own code, never
// bad input. It writes "Assertion failed: <condition>, file <file>, line <n>"
// to standard error (and to the log file when the diagnostics go there) and
// aborts, whatever NDEBUG says.
[[noreturn]] void LibraryAssertFailed(const char* pszCondition, const char* pszFile, int nLine);

#define QM_ASSERT(cond) ((cond) ? (void)0 : LibraryAssertFailed(#cond, __FILE__, __LINE__))

// ---------------------------------------------------------------------------
// Clocks

// Milliseconds of CLOCK_MONOTONIC truncated to 32 bits. It wraps after about
// 49.7 days: compare ticks only through unsigned differences (now - then).
uint32_t GetTickCount();
// What is left at tick nNow of a wait of nWaitMs that began at tick nSince; 0 once it is over.
uint32_t TicksLeft(uint32_t nNow, uint32_t nSince, uint32_t nWaitMs);
// Milliseconds of CLOCK_MONOTONIC in 64 bits, which the test hooks below never replace: the
// clock of waits on the network or a device, which the hooks must not stretch or freeze.
uint64_t GetMonotonicMs();

// The calendar clock: milliseconds since 1970-01-01 00:00:00 UTC (CLOCK_REALTIME).
int64_t GetCalendarTimeMs();

// Test hooks. A source function replaces the system clock until it is reset
// with null. The fixed forms hold the clock at a value that changes only
// through Set/Advance; Clear returns to the system clock.
typedef uint32_t (*TickSourceFn)(void* pContext);
typedef int64_t (*CalendarSourceFn)(void* pContext);
void SetTickSource(TickSourceFn pFn, void* pContext);
void SetCalendarSource(CalendarSourceFn pFn, void* pContext);

void SetTestTickCount(uint32_t nTick);
void AdvanceTestTickCount(uint32_t nMs);
void ClearTestTickCount();
void SetTestCalendarTime(int64_t nMsSince1970);
void AdvanceTestCalendarTime(int64_t nMs);
void ClearTestCalendarTime();

// ---------------------------------------------------------------------------
// Byte order

uint16_t Swap16(uint16_t n);
uint32_t Swap32(uint32_t n);
uint64_t Swap64(uint64_t n);
// The value whose bytes are those of x in reverse order (reinterpreted, not converted).
float SwapFloat(float x);
double SwapDouble(double x);

// Entry n (2..16) reverses the n bytes of each of nCount consecutive n-byte
// items in place; entries 0 and 1 are null (nothing to reverse).
typedef void (*SwapItemsFn)(void* pBuffer, size_t nCount);
extern const SwapItemsFn SwapFuncs[17];

// Reverses each of count items of itemsize bytes; sizes 0 and 1 do nothing,
// a size above 16 fails the consistency check.
void SwapItems(void* pBuffer, size_t itemsize, size_t count);
void SwapItem(void* pBuffer, size_t nbytes);

bool IsBigEndianHost();

// The 32-bit number stored in the four bytes at p, most significant byte first (big-endian)
// or least significant first (little-endian), whatever the host's byte order.
inline uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint32_t LoadLittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// The length of the UTF-8 byte-order mark that an editor may put at the start of a text file
// (EF BB BF) when the n bytes at p begin with it, else 0.
inline size_t Utf8ByteOrderMarkLength(const char* p, size_t n) {
  return n >= 3 && uint8_t(p[0]) == 0xEF && uint8_t(p[1]) == 0xBB && uint8_t(p[2]) == 0xBF ? 3 : 0;
}
// True when data stored in the given byte order (true = big-endian) must be
// reversed on this host.
bool IsSwapNeeded(bool bBigEndianData);

// A process-wide untyped slot; starts null. The setter answers what it stored.
void* SetGlobalPointer(void* p);
void* GetGlobalPointer();

// ---------------------------------------------------------------------------
// Integer arithmetic. Products are formed in 64 bits; a zero divisor gives 0.

int64_t MulDiv64(int32_t a, int32_t b, int32_t c);
uint64_t MulDiv64U(uint32_t a, uint32_t b, uint32_t c);
// Rounds halves away from zero: (7, 1, 2) gives 4, (-7, 1, 2) gives -4.
int64_t MulDiv64Round(int32_t a, int32_t b, int32_t c);
uint64_t MulDiv64URound(uint32_t a, uint32_t b, uint32_t c);
// (x * mul +- 0.5) / div truncated toward zero, the half taken with the sign
// of x * mul; a result outside int32_t saturates.
int32_t MulDivRoundDouble(double x, int32_t mul, int32_t div);

// max when a + b would pass max, else a + b.
int32_t AddClamped(int32_t a, int32_t b, int32_t max);
uint32_t AddClampedU(uint32_t a, uint32_t b, uint32_t max);
// 0 when a < b, else a - b.
int32_t SubClamped(int32_t a, int32_t b);
uint32_t SubClampedU(uint32_t a, uint32_t b);
// (a * b) / 255 truncated, clamped to 0..255.
int32_t MulDiv255Clamped(int32_t a, int32_t b);

// ---------------------------------------------------------------------------
// Smoothing. Each step is called once per animation tick and answers whether
// anything changed, so the caller can skip a repaint. None allocates.

// x rounded to a stored double; turns -0.0 into +0.0.
double RoundToDouble(double x);

bool ApproachValue(double& value, double target, double rate, double snap);
// Answers whether the whole part (truncated toward zero) of value changed.
bool ApproachValueWhole(double& value, double target, double rate);
// Moves along the shorter way round; the stored angle is not wrapped.
bool ApproachAngle(double& angle, double target, double rate, double snap);
bool ApproachValueVelocity(double& value, double& velocity, double target, double rate, double dt,
                           double snap);
bool ApproachAngleVelocity(double& angle, double& velocity, double target, double rate, double dt,
                           double snap);

// Brings angle (degrees) into [-180, 180) in place and answers it. A value
// that is not finite is left alone.
double WrapAngle180(double& angle);

// ---------------------------------------------------------------------------
// Ring buffers: Length is a non-zero power of two (else the consistency check
// fails); positions are in items, wrap round the ring, and fractional
// positions interpolate linearly between neighbours.

float RingInterpolate(const float* pRing, uint32_t Length, float pos);
double RingInterpolate(const double* pRing, uint32_t Length, double pos);
void RingInterpolatePair(const float* pRing1, const float* pRing2, uint32_t Length, float pos,
                         float& out1, float& out2);
void RingInterpolatePair(const double* pRing1, const double* pRing2, uint32_t Length, double pos,
                         double& out1, double& out2);
// Mean of the interpolated curve over [from, to]; a reversed interval is taken
// the right way round.
float RingAverage(const float* pRing, uint32_t Length, float from, float to);
double RingAverage(const double* pRing, uint32_t Length, double from, double to);

// ---------------------------------------------------------------------------
// Decibels

// 20 * log10(amplitude) when that is above floorDb, else floorDb.
double AmplitudeToDb(double amplitude, double floorDb);
double DbToAmplitude(double db);

// ---------------------------------------------------------------------------
// Arrays

// Makes sure index nNeeded of an array of nCapacity items of nItemSize bytes
// can be written. Answers pArray unchanged while nNeeded < nCapacity;
// otherwise a new zero-filled block of max(nCapacity, nNeeded) + nStep items
// holding the old contents (pArray is released with free(), nCapacity
// updated). A null pArray counts as having no contents. On failure the old
// array is released, nCapacity becomes 0, a diagnostic is written and null
// is answered. Blocks come from malloc and are released with free().
void* GrowArray(void* pArray, int32_t nNeeded, int32_t& nCapacity, size_t nItemSize, int32_t nStep);

// ---------------------------------------------------------------------------
// Processes

// Answer of RunCommand when the command was still running at the time-out.
constexpr int32_t RUNCOMMAND_STILL_RUNNING = 259;
// Wait for ever.
constexpr uint32_t RUNCOMMAND_INFINITE = 0xFFFFFFFFu;

// Runs pszCommand through /bin/sh -c, inheriting descriptors, environment and
// current directory, and waits up to nTimeoutMs. Answers the exit status
// (128 + the signal number for a command ended by a signal),
// RUNCOMMAND_STILL_RUNNING when the time-out passed (the command and its
// process group are then killed and reaped), or -1 when it could not start.
int32_t RunCommand(const char* pszCommand, uint32_t nTimeoutMs);
