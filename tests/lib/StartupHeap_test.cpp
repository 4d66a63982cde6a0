#include "lib/StartupHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The name and flags of the mapping of this process that holds p, from /proc/self/smaps.
struct Mapping {
  std::string sName;
  std::string sFlags;
};

Mapping MappingOf(const void* p) {
  const uintptr_t n = reinterpret_cast<uintptr_t>(p);
  std::ifstream Maps("/proc/self/smaps");
  std::string sLine;
  bool bInside = false;
  Mapping Found;
  while (std::getline(Maps, sLine)) {
    uintptr_t nStart = 0, nEnd = 0;
    char cDash = 0;
    std::istringstream Fields(sLine);
    if (Fields >> std::hex >> nStart >> cDash >> nEnd && cDash == '-') {
      bInside = n >= nStart && n < nEnd;
      if (bInside) {
        std::string sPerms, sOffset, sDevice, sInode;
        Fields >> sPerms >> sOffset >> sDevice >> sInode;
        std::getline(Fields >> std::ws, Found.sName);
      }
    } else if (bInside && sLine.rfind("VmFlags:", 0) == 0) {
      Found.sFlags = sLine.substr(8) + " ";
      return Found;
    }
  }
  return Found;
}

// How many of the small pages of [p, p + nSize) are resident.
size_t ResidentPages(const void* p, size_t nSize) {
  const uintptr_t nPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t nStart = (reinterpret_cast<uintptr_t>(p) + nPage - 1) & ~(nPage - 1);
  const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(p) + nSize) & ~(nPage - 1);
  std::vector<unsigned char> aIn((nEnd - nStart) / nPage);
  if (mincore(reinterpret_cast<void*>(nStart), nEnd - nStart, aIn.data()) != 0)
    return aIn.size();
  size_t n = 0;
  for (unsigned char c : aIn)
    n += c & 1;
  return n;
}

bool KernelOffersHugePages() {
  std::ifstream Enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string sText;
  std::getline(Enabled, sText);
  return !sText.empty() && sText.find("[never]") == std::string::npos;
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool HeapIsOurs = true;
#else
constexpr bool HeapIsOurs = false;
#endif

// A block of a bitmap's size comes from the one grown heap instead of a mapping of its own,
// and lies wholly in whole huge pages advised for the kernel to back; preparing again changes
// nothing.
TEST(StartupHeapTest, LargeBlocksComeFromTheHeapAdvisedForHugePages) {
  if (!HeapIsOurs)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
  PrepareHeapForStartup();
  PrepareHeapForStartup();
  constexpr size_t Size = size_t(4) << 20;
  char* volatile pBlock = static_cast<char*>(std::malloc(Size));
  ASSERT_NE(pBlock, nullptr);
  const Mapping First = MappingOf(pBlock);
  const Mapping Last = MappingOf(pBlock + Size - 1);
  std::free(pBlock);
  EXPECT_EQ(First.sName, "[heap]");
  if (KernelOffersHugePages()) {
    EXPECT_NE(First.sFlags.find(" hg "), std::string::npos) << First.sFlags;
    EXPECT_NE(Last.sFlags.find(" hg "), std::string::npos) << Last.sFlags;
  }
}

// A worker thread's first large block, a decoded picture's size, lies wholly in its heap's part
// advised for huge pages, not in the first huge page whose small pages the C library has used.
TEST(StartupHeapTest, AWorkerThreadsLargeBlocksLieInWholeAdvisedHugePages) {
  if (!HeapIsOurs)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
  if (!KernelOffersHugePages())
    GTEST_SKIP() << "the kernel offers no huge pages";
  PrepareHeapForStartup();
  Mapping First, Last;
  std::thread Worker([&] {
    StartupThreadHeap Heap;
    constexpr size_t Size = size_t(1) << 20;
    char* volatile pBlock = static_cast<char*>(std::malloc(Size));
    ASSERT_NE(pBlock, nullptr);
    First = MappingOf(pBlock);
    Last = MappingOf(pBlock + Size - 1);
    std::free(pBlock);
  });
  Worker.join();
  EXPECT_NE(First.sFlags.find(" hg "), std::string::npos) << First.sFlags;
  EXPECT_NE(Last.sFlags.find(" hg "), std::string::npos) << Last.sFlags;
  EXPECT_NE(First.sName, "[heap]") << "a worker thread has a heap of its own";
}

// Once the first frame is painted the tuning ends: the heap's huge pages are advised against,
// and the grown heap's free top goes back to the system instead of staying resident.  (Last in
// this file: the tests before it prepare the heap.)
TEST(StartupHeapTest, ReleaseWithdrawsTheAdviceAndGivesTheFreeHeapBack) {
  if (!HeapIsOurs)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
  PrepareHeapForStartup();
  constexpr size_t Size = size_t(4) << 20;
  // A picture kept after start-up, its pages touched, and the free top of the heap above it
  // at least two more pictures high.
  char* volatile pKept = static_cast<char*>(std::malloc(Size));
  ASSERT_NE(pKept, nullptr);
  for (size_t i = 0; i < Size; i += 4096)
    pKept[i] = 1;
  void* volatile pAbove = std::malloc(2 * Size);
  ASSERT_NE(pAbove, nullptr);
  std::free(pAbove);
  const uintptr_t nBreakBefore = reinterpret_cast<uintptr_t>(sbrk(0));

  ReleaseStartupHeap();
  ReleaseStartupHeap();
  const Mapping Kept = MappingOf(pKept);
  EXPECT_EQ(Kept.sName, "[heap]");
  EXPECT_EQ(Kept.sFlags.find(" hg "), std::string::npos) << Kept.sFlags;
  if (KernelOffersHugePages()) {
    EXPECT_NE(Kept.sFlags.find(" nh "), std::string::npos) << Kept.sFlags;
  }
  const uintptr_t nBreakAfter = reinterpret_cast<uintptr_t>(sbrk(0));
  EXPECT_LE(nBreakAfter + Size, nBreakBefore) << "the free top of the heap is given back";
  std::free(pKept);
}

// A worker that ends during start-up leaves the pages it used free at the top of its heap,
// which the C library's trim of every heap leaves alone: they go back to the system too once
// the tuning ends.
TEST(StartupHeapTest, ReleaseGivesBackWhatAWorkerFreed) {
  if (!HeapIsOurs)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
  PrepareHeapForStartup();
  constexpr size_t Size = size_t(4) << 20;
  char* pFreed = nullptr;
  std::thread Worker([&] {
    StartupThreadHeap Heap;
    char* volatile pBlock = static_cast<char*>(std::malloc(Size));
    ASSERT_NE(pBlock, nullptr);
    for (size_t i = 0; i < Size; i += 4096)
      pBlock[i] = 1;
    pFreed = pBlock;
    std::free(pBlock);
  });
  Worker.join();
  ASSERT_NE(pFreed, nullptr);
  ASSERT_GT(ResidentPages(pFreed, Size), 0u) << "the worker's pages were never resident";

  ReleaseStartupHeap();
  // The C library keeps a small pad at a heap's top.
  const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_LE(ResidentPages(pFreed, Size) * nPage, size_t(256) << 10);
}

} // namespace
