#include "app/StartupHeap.h"

#include <cstdint>
#include <cstdlib>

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

uintptr_t RoundUp(uintptr_t n) {
  return (n + HugePage - 1) & ~(HugePage - 1);
}
uintptr_t RoundDown(uintptr_t n) {
  return n & ~(HugePage - 1);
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
  std::free(pGrow);
  const uintptr_t nAfter = reinterpret_cast<uintptr_t>(sbrk(0));
  // Only whole huge pages inside the new part; a kernel without them ignores the advice.
  const uintptr_t nStart = RoundUp(nBefore);
  const uintptr_t nEnd = RoundDown(nAfter);
  const uintptr_t nFailed = static_cast<uintptr_t>(-1);
  if (nBefore != nFailed && nAfter != nFailed && nEnd > nStart)
    madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_HUGEPAGE);
#endif
}
