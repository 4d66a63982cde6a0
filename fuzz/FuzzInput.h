#pragma once
// Small helpers shared by the fuzz targets: cutting the raw input into texts and taking
// control bytes from its front.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "lib/strsup.h"

class FuzzInput {
public:
  FuzzInput(const uint8_t* pData, size_t nSize) : pNext(pData), pEnd(pData + nSize) {}

  // The next byte, 0 once the input is used up.
  uint8_t Byte() { return pNext < pEnd ? *pNext++ : 0; }
  // The bytes up to the next line feed (consumed, not included); the rest when there is none.
  // The text stops at a NUL byte, as every AString does.
  AString Line() {
    const uint8_t* p = pNext;
    while (p < pEnd && *p != '\n')
      p++;
    AString Text(reinterpret_cast<const char*>(pNext), int(p - pNext));
    pNext = p < pEnd ? p + 1 : p;
    return Text;
  }
  // All that is left.
  AString Rest() {
    AString Text(reinterpret_cast<const char*>(pNext), int(pEnd - pNext));
    pNext = pEnd;
    return Text;
  }
  bool Empty() const { return pNext >= pEnd; }

private:
  const uint8_t* pNext;
  const uint8_t* pEnd;
};

// Writes the input to the file at Path, which it replaces; aborts when it cannot.
inline void WriteFuzzFile(const AString& Path, const uint8_t* pData, size_t nSize) {
  FILE* pFile = fopen(Path.pText, "wb");
  if (pFile == nullptr || fwrite(pData, 1, nSize, pFile) != nSize || fclose(pFile) != 0)
    abort();
}

// A new private folder named "qm-fuzz-<name>-XXXXXX" for a target's files: in memory where
// the system has a memory file system (the targets flush what they save to the disk), else in
// /tmp.  Aborts when none can be made.
inline AString MakeFuzzFolder(const char* pszName) {
  static const char* const Bases[] = {"/dev/shm", "/tmp"};
  for (const char* pszBase : Bases) {
    std::string sTemplate = std::string(pszBase) + "/qm-fuzz-" + pszName + "-XXXXXX";
    if (mkdtemp(sTemplate.data()) != nullptr)
      return AString(sTemplate.c_str());
  }
  abort();
}

// A failed property check: print what broke and abort, so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                           \
  ((cond)                                                                                          \
       ? (void)0                                                                                   \
       : (fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__), abort()))
