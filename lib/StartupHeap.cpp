#include "lib/StartupHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QM_TUNE_HEAP 1
#endif

namespace {

#if QM_TUNE_HEAP
constexpr size_t HugePage = size_t(2) << 20;
// More than the GUI thread's start-up takes, about 16 MB, so that it grows the heap only once.
constexpr size_t HeapPad = size_t(32) << 20;
// The largest block the C library lets its heap hold rather than map on its own.
constexpr int LargestHeapBlock = 32 << 20;

// What a worker thread's heap is grown by and advised in one step: more than a thread's
// largest picture, its rows and its copies take.
constexpr size_t ThreadHeapStep = size_t(8) << 20;

// The C library's own values of what PrepareHeapForStartup changes.
constexpr int DefaultTopPad = 128 * 1024;
constexpr int DefaultMmapThreshold = 128 * 1024;

// Set once the C library keeps blocks of ThreadHeapStep in its heaps.
std::atomic<bool> g_bPrepared{false};

// The ranges advised for huge pages, so that the advice can be withdrawn: the GUI thread's
// heap and one step of each worker's.  Start-up has a few workers; one past the last slot
// goes unadvised rather than unrecorded.
struct AdvisedRange {
  uintptr_t nStart;
  uintptr_t nEnd;
};
constexpr size_t MaxAdvisedRanges = 32;
std::mutex g_AdviceLock;
AdvisedRange g_aAdvised[MaxAdvisedRanges];
size_t g_nAdvised = 0;

// What is left of the GUI thread's heap's first huge page, held by PrepareHeapForStartup.
void* g_pHeld = nullptr;

// The C library cuts a worker thread's heap back only when a large block of it is freed, and
// its trim of every heap leaves a worker heap's free top alone: a worker that ends during
// start-up leaves a block of this size behind, freed once the tuning ends, so that its heap's
// free top goes back to the system.  Large enough for the cut, small enough to come from the
// heap rather than a mapping of its own with the thresholds restored.
constexpr size_t TrimBlock = 64 * 1024;
void* g_apParked[MaxAdvisedRanges];
size_t g_nParked = 0;

uintptr_t RoundUp(uintptr_t n) {
  return (n + HugePage - 1) & ~(HugePage - 1);
}
uintptr_t RoundDown(uintptr_t n) {
  return n & ~(HugePage - 1);
}

// Advises the whole huge pages of [nFrom, nTo), a part of the heap just freed from nBlock at
// its top on; a kernel without huge pages ignores the advice.  The huge page the freed block
// began in has small pages in use already, and a large block begun there would fault in small
// pages: the block answered holds the rest of it, so that the next blocks begin in whole huge
// pages.  A block held from the top of the heap ends just where the next begins.  Answers null
// when nothing needs holding.
void* AdviseAndHold(uintptr_t nBlock, uintptr_t nFrom, uintptr_t nTo) {
  const uintptr_t nStart = RoundUp(nFrom);
  const uintptr_t nEnd = RoundDown(nTo);
  if (nEnd <= nStart)
    return nullptr;
  {
    const std::lock_guard<std::mutex> Lock(g_AdviceLock);
    if (g_nAdvised == MaxAdvisedRanges)
      return nullptr;
    g_aAdvised[g_nAdvised++] = AdvisedRange{nStart, nEnd};
  }
  madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_HUGEPAGE);
  return nStart > nBlock ? std::malloc(nStart - nBlock) : nullptr;
}
#endif

} // namespace

void PrepareHeapForStartup() {
#if QM_TUNE_HEAP
  // Blocks of a bitmap's size come from the heap too, instead of a mapping each whose pages
  // fault in one by one.  Worker threads keep heaps of their own: sharing this one would make
  // them wait on each other's allocations.
  mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
  // The heap grows by the pad at once; what lies free at its top beyond the pad is handed
  // back as before.
  mallopt(M_TOP_PAD, static_cast<int>(HeapPad));

  const uintptr_t nBefore = reinterpret_cast<uintptr_t>(sbrk(0));
  // Through a volatile pointer, or the compiler drops an allocation that is only freed.
  void* volatile pGrow = std::malloc(HugePage);
  const uintptr_t nBlock = reinterpret_cast<uintptr_t>(pGrow);
  std::free(pGrow);
  const uintptr_t nAfter = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t nFailed = static_cast<uintptr_t>(-1);
  // Advice for the new part only; called again, with the heap grown already, it changes
  // nothing.  What is held stays held for the life of the process.
  if (nBlock != 0 && nBefore != nFailed && nAfter != nFailed && nAfter > nBefore) {
    if (g_pHeld == nullptr)
      g_pHeld = AdviseAndHold(nBlock, nBefore, nAfter);
  }
  g_bPrepared = true;
#endif
}

void ReleaseStartupHeap() {
#if QM_TUNE_HEAP
  void* apParked[MaxAdvisedRanges];
  size_t nParked = 0;
  {
    // Advised no more, the heaps' huge pages are not made again once their small pages are
    // given back, nor collapsed by the kernel in the background.  The thresholds go back
    // before the lock is let go: a worker that ends from then on finds them restored.
    const std::lock_guard<std::mutex> Lock(g_AdviceLock);
    if (!g_bPrepared.exchange(false))
      return;
    for (size_t i = 0; i < g_nAdvised; i++)
      madvise(reinterpret_cast<void*>(g_aAdvised[i].nStart),
              g_aAdvised[i].nEnd - g_aAdvised[i].nStart, MADV_NOHUGEPAGE);
    g_nAdvised = 0;
    mallopt(M_TOP_PAD, DefaultTopPad);
    mallopt(M_MMAP_THRESHOLD, DefaultMmapThreshold);
    for (; nParked < g_nParked; nParked++)
      apParked[nParked] = g_apParked[nParked];
    g_nParked = 0;
  }
  std::free(g_pHeld);
  g_pHeld = nullptr;
  for (size_t i = 0; i < nParked; i++)
    std::free(apParked[i]);
  // Every heap's free pages inside are handed back, and the GUI thread's free top is cut
  // back; a huge page partly given back is split, so only the pages in use stay resident.
  malloc_trim(0);
#endif
}

StartupThreadHeap::StartupThreadHeap() {
#if QM_TUNE_HEAP
  if (!g_bPrepared)
    return;
  // A block from the top of the thread's heap shows where the next large blocks will go.
  void* volatile pGrow = std::malloc(ThreadHeapStep);
  if (pGrow == nullptr)
    return;
  const uintptr_t nBlock = reinterpret_cast<uintptr_t>(pGrow);
  std::free(pGrow);
  pHeld = AdviseAndHold(nBlock, nBlock, nBlock + ThreadHeapStep);
  bTuned = true;
#endif
}

StartupThreadHeap::~StartupThreadHeap() {
  std::free(pHeld);
#if QM_TUNE_HEAP
  if (!bTuned)
    return;
  void* pTrim = std::malloc(TrimBlock);
  if (pTrim == nullptr)
    return;
  {
    const std::lock_guard<std::mutex> Lock(g_AdviceLock);
    if (g_bPrepared && g_nParked < MaxAdvisedRanges) {
      g_apParked[g_nParked++] = pTrim;
      return;
    }
  }
  // Once the tuning has ended, freeing the block cuts this heap back at once; without a slot
  // left it is only freed.
  std::free(pTrim);
#endif
}
