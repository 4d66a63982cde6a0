#include "app/StartupHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// A block of a bitmap's size comes from the one grown heap, which the kernel may back with
// huge pages, instead of a mapping of its own; and preparing again changes nothing.
TEST(StartupHeapTest, LargeBlocksComeFromTheHeapAdvisedForHugePages) {
  if (!HeapIsOurs)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
  PrepareHeapForStartup();
  PrepareHeapForStartup();
  constexpr size_t Size = size_t(4) << 20;
  char* volatile pBlock = static_cast<char*>(std::malloc(Size));
  ASSERT_NE(pBlock, nullptr);
  // Its middle: the advice covers whole huge pages only, so the block's first bytes may lie
  // just below it.
  const Mapping Where = MappingOf(pBlock + Size / 2);
  std::free(pBlock);
  EXPECT_EQ(Where.sName, "[heap]");
  if (KernelOffersHugePages()) {
    EXPECT_NE(Where.sFlags.find(" hg "), std::string::npos) << Where.sFlags;
  }
}

} // namespace
