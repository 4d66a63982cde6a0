// The settings file reader.  The input is written as a settings file in a private
// temporary folder and loaded; every entry read must survive a save and a second load
// unchanged, and a value set from the input must read back exactly.
// Input: a control byte, a line with a value to set, then the file's bytes.

#include <cstdlib>
#include <unistd.h>

#include "fuzz/FuzzInput.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"

namespace {

AString g_Folder;

AString FilePath() {
  AString Path(g_Folder);
  Path += "/fuzz.conf";
  return Path;
}

bool WriteFile(const AString& Path, const uint8_t* pData, size_t nSize) {
  FILE* pFile = fopen(Path.pText, "wb");
  if (pFile == nullptr)
    return false;
  const bool bOk = fwrite(pData, 1, nSize, pFile) == nSize;
  return fclose(pFile) == 0 && bOk;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Folder = MakeFuzzFolder("settings");
  atexit([] {
    unlink(FilePath().pText);
    rmdir(g_Folder.pText);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  In.Byte();
  const AString Value = In.Line();
  size_t nSkip = 0;
  while (nSkip < nSize && (nSkip == 0 || pData[nSkip - 1] != '\n'))
    nSkip++;
  if (!WriteFile(FilePath(), pData + nSkip, nSize - nSkip))
    abort();

  SettingsFile First(g_Folder, "fuzz", 1000000u);
  First.Load();
  FUZZ_CHECK(!First.IsDirty());
  First.Set(AString("fuzz-value"), Value);
  FUZZ_CHECK(First.Get(AString("fuzz-value"), AString("?")) == Value);
  FUZZ_CHECK(First.Save());

  SettingsFile Second(g_Folder, "fuzz", 1000000u);
  Second.Load();
  FUZZ_CHECK(Second.Get(AString("fuzz-value"), AString("?")) == Value);
  const AListNode* pA = First.GetEntries().GetFirst();
  const AListNode* pB = Second.GetEntries().GetFirst();
  for (; pA != nullptr && pB != nullptr; pA = pA->pNext, pB = pB->pNext) {
    const AStringPair* pPairA = static_cast<const AStringPair*>(pA);
    const AStringPair* pPairB = static_cast<const AStringPair*>(pB);
    FUZZ_CHECK(pPairA->String1 == pPairB->String1);
    FUZZ_CHECK(pPairA->String2 == pPairB->String2);
  }
  FUZZ_CHECK(pA == nullptr && pB == nullptr);
  return 0;
}
