#include "lib/Hash.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/StdData.h"
#include "lib/misc.h"
#include "lib/strsup.h"

namespace {

// Chain helpers shared by the three tables; E is the table's entry type.

template <class E> E** NewBuckets(uint32_t nBuckets) {
  return static_cast<E**>(calloc(nBuckets, sizeof(E*)));
}

template <class E> void AppendToChain(E** pBuckets, uint32_t nBucket, E* pEntry) {
  pEntry->pNext = nullptr;
  E** ppLink = &pBuckets[nBucket];
  while (*ppLink != nullptr)
    ppLink = &(*ppLink)->pNext;
  *ppLink = pEntry;
}

// Moves every entry into a new array of nNew buckets, old buckets in order
// and each chain from head to tail, each entry joining the tail of its new
// chain.  BucketOf (entry) gives an entry's index for nNew buckets.
template <class E, class BucketOfFn>
bool Rebucket(E**& pBuckets, uint32_t& nBuckets, uint32_t nNew, BucketOfFn BucketOf) {
  E** pNew = NewBuckets<E>(nNew);
  if (pNew == nullptr)
    return false;
  for (uint32_t i = 0; i < nBuckets; i++) {
    E* pEntry = pBuckets[i];
    while (pEntry != nullptr) {
      E* pNext = pEntry->pNext;
      AppendToChain(pNew, BucketOf(pEntry), pEntry);
      pEntry = pNext;
    }
  }
  free(pBuckets);
  pBuckets = pNew;
  nBuckets = nNew;
  return true;
}

// Unlinks and answers the first entry of a chain that Match accepts.
template <class E, class MatchFn> E* UnlinkFirst(E** ppHead, MatchFn Match) {
  for (E** ppLink = ppHead; *ppLink != nullptr; ppLink = &(*ppLink)->pNext) {
    E* pEntry = *ppLink;
    if (!Match(pEntry))
      continue;
    *ppLink = pEntry->pNext;
    pEntry->pNext = nullptr;
    return pEntry;
  }
  return nullptr;
}

// The walk shared by every Traverse: buckets from 0, each chain from its
// head; Visit (entry) answers false to stop.  The count guards the table
// against changes from inside the callback.
template <class E, class VisitFn>
bool WalkEntries(E** pBuckets, uint32_t nBuckets, int32_t& nTraverseCount, VisitFn Visit) {
  if (pBuckets == nullptr || nBuckets == 0)
    return false;
  nTraverseCount++;
  for (uint32_t i = 0; i < nBuckets; i++) {
    for (E* pEntry = pBuckets[i]; pEntry != nullptr; pEntry = pEntry->pNext) {
      if (!Visit(pEntry)) {
        nTraverseCount--;
        return false;
      }
    }
  }
  nTraverseCount--;
  return true;
}

// Lower-case for ASCII letters only, whatever the process locale.
inline int FoldAscii(int c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Reads exactly nBytes, calling the channel until it has given them all or
// gives nothing more.  Answers the number of bytes read.
uint32_t ReadFully(AStdData& Stream, void* pBuffer, uint32_t nBytes) {
  uint8_t* p = static_cast<uint8_t*>(pBuffer);
  uint32_t nHave = 0;
  while (nHave < nBytes) {
    const int n = Stream.ReadBytes(p + nHave, nBytes - nHave);
    if (n <= 0)
      break;
    nHave += static_cast<uint32_t>(n);
  }
  return nHave;
}

bool WriteFully(AStdData& Stream, const void* pBuffer, uint32_t nBytes) {
  const uint8_t* p = static_cast<const uint8_t*>(pBuffer);
  while (nBytes > 0) {
    const int n = Stream.WriteBytes(p, nBytes);
    if (n <= 0)
      return false;
    p += n;
    nBytes -= static_cast<uint32_t>(n);
  }
  return true;
}

// Raises a table's walk count for the length of a scope.
class TraverseGuard {
public:
  explicit TraverseGuard(int32_t& nCount) : nCountRef(nCount) { nCountRef++; }
  ~TraverseGuard() { nCountRef--; }
  TraverseGuard(const TraverseGuard&) = delete;
  TraverseGuard& operator=(const TraverseGuard&) = delete;

private:
  int32_t& nCountRef;
};

} // namespace

// ------------------------------------------------------------- AStringHash

void AStringHash::SetNoCase() {
  pCompare = AsciiCompareNoCase;
  pCompareN = AsciiCompareNoCaseN;
}

AStringHash::AStringHash(uint32_t nBucketCount, HashFreeFn pFree, void* pContext)
    : pCompare(strcmp), pCompareN(strncmp) {
  if (nBucketCount != 0)
    Create(nBucketCount, pFree, pContext);
}

AStringHash::AStringHash(const AStringHash& Other)
    : pCompare(Other.pCompare), pCompareN(Other.pCompareN) {
  if (Other.pBuckets == nullptr || Other.nBuckets == 0)
    return;
  if (!Create(Other.nBuckets))
    return;
  TraverseGuard Guard(Other.nTraverseCount);
  for (uint32_t i = 0; i < Other.nBuckets; i++) {
    for (const Entry* pEntry = Other.pBuckets[i]; pEntry != nullptr; pEntry = pEntry->pNext) {
      if (!Insert(pEntry->pszKey, pEntry->value))
        return;
    }
  }
}

AStringHash::~AStringHash() {
  Clear();
}

bool AStringHash::Create(uint32_t nBucketCount, HashFreeFn pFree, void* pContext) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets != nullptr || nBucketCount == 0)
    return false;
  pBuckets = NewBuckets<Entry>(nBucketCount);
  if (pBuckets == nullptr)
    return false;
  nBuckets = nBucketCount;
  pFreeFn = pFree;
  pFreeContext = pContext;
  return true;
}

void AStringHash::Clear() {
  QM_ASSERT(!nTraverseCount);
  for (uint32_t i = 0; pBuckets != nullptr && i < nBuckets; i++) {
    Entry* pEntry = pBuckets[i];
    pBuckets[i] = nullptr;
    while (pEntry != nullptr) {
      Entry* pNext = pEntry->pNext;
      free(pEntry->pszKey);
      FreeValue(pEntry->value);
      delete pEntry;
      pEntry = pNext;
    }
  }
  free(pBuckets);
  pBuckets = nullptr;
  pFreeFn = nullptr;
  pFreeContext = nullptr;
  nBuckets = 0;
  nCount = 0;
}

void AStringHash::FreeValue(uintptr_t value) const {
  if (pFreeFn != nullptr)
    pFreeFn(reinterpret_cast<void*>(value), pFreeContext);
}

// h = h * 33 + c from 5381, over the key's bytes taken as signed values (the
// stream and bucket layout of existing tables depends on this), folding ASCII
// case for a case-insensitive table.
uint32_t AStringHash::Hash(const char* pszKey) const {
  const bool bFold = pCompare == AsciiCompareNoCase;
  uint32_t h = 5381;
  for (const char* p = pszKey; *p != 0; p++) {
    const int c =
        bFold ? FoldAscii(static_cast<unsigned char>(*p)) : static_cast<unsigned char>(*p);
    h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  }
  return h;
}

AStringHash::Entry* AStringHash::Find(const char* pszKey) const {
  if (pBuckets == nullptr || nBuckets == 0 || pszKey == nullptr)
    return nullptr;
  for (Entry* pEntry = pBuckets[Hash(pszKey) % nBuckets]; pEntry != nullptr;
       pEntry = pEntry->pNext) {
    if (pCompare(pEntry->pszKey, pszKey) == 0)
      return pEntry;
  }
  return nullptr;
}

bool AStringHash::Insert(const char* pszKey, uintptr_t value) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets == nullptr || nBuckets == 0 || pszKey == nullptr)
    return false;
  Entry* pFound = Find(pszKey);
  if (pFound != nullptr) {
    const uintptr_t old = pFound->value;
    pFound->value = value;
    // Storing the value already there must not release it.
    if (old != value)
      FreeValue(old);
    return true;
  }
  Entry* pEntry = new (std::nothrow) Entry;
  if (pEntry == nullptr)
    return false;
  pEntry->pszKey = strdup(pszKey);
  if (pEntry->pszKey == nullptr) {
    delete pEntry;
    return false;
  }
  pEntry->value = value;
  AppendToChain(pBuckets, Hash(pszKey) % nBuckets, pEntry);
  nCount++;
  return true;
}

bool AStringHash::Remove(const char* pszKey) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets == nullptr || nBuckets == 0 || pszKey == nullptr)
    return false;
  Entry* pEntry = UnlinkFirst(&pBuckets[Hash(pszKey) % nBuckets],
                              [&](Entry* p) { return pCompare(p->pszKey, pszKey) == 0; });
  if (pEntry == nullptr)
    return false;
  free(pEntry->pszKey);
  FreeValue(pEntry->value);
  delete pEntry;
  nCount--;
  return true;
}

bool AStringHash::Exists(const char* pszKey) const {
  return Find(pszKey) != nullptr;
}

uintptr_t AStringHash::Read(const char* pszKey) const {
  const Entry* pEntry = Find(pszKey);
  return pEntry ? pEntry->value : 0;
}

const char* AStringHash::FindKey(const char* pszKey) const {
  const Entry* pEntry = Find(pszKey);
  return pEntry ? pEntry->pszKey : nullptr;
}

bool AStringHash::TraverseFiltered(const char* pszPrefix, int nLength, HashTraverseFn pFn,
                                   void* pContext) {
  if (pFn == nullptr)
    return false;
  size_t nPrefix = 0;
  if (pszPrefix != nullptr)
    nPrefix = nLength < 1 ? strlen(pszPrefix) : static_cast<size_t>(nLength);
  return WalkEntries(pBuckets, nBuckets, nTraverseCount, [&](Entry* pEntry) {
    if (pszPrefix != nullptr && pCompareN(pEntry->pszKey, pszPrefix, nPrefix) != 0)
      return true;
    return pFn(pEntry->pszKey, pEntry->value, pContext);
  });
}

bool AStringHash::Traverse(HashTraverseFn pFn, void* pContext) {
  return TraverseFiltered(nullptr, 0, pFn, pContext);
}

bool AStringHash::TraversePrefix(const char* pszPrefix, int nLength, HashTraverseFn pFn,
                                 void* pContext) {
  if (pszPrefix == nullptr)
    return false;
  return TraverseFiltered(pszPrefix, nLength, pFn, pContext);
}

bool AStringHash::InsertEntryFn(const char* pszKey, uintptr_t value, void* pContext) {
  return static_cast<AStringHash*>(pContext)->Insert(pszKey, value);
}

bool AStringHash::InsertFrom(AStringHash& Source, const char* pszPrefix, int nLength) {
  return Source.TraverseFiltered(pszPrefix, nLength, InsertEntryFn, this);
}

bool AStringHash::InsertAll(AStringHash& Source) {
  return InsertFrom(Source, nullptr, 0);
}

bool AStringHash::InsertAllWithPrefix(AStringHash& Source, const char* pszPrefix, int nLength) {
  if (pszPrefix == nullptr)
    return false;
  return InsertFrom(Source, pszPrefix, nLength);
}

bool AStringHash::Resize(uint32_t nBucketCount) {
  QM_ASSERT(!nTraverseCount);
  if (nBucketCount == 0 || pBuckets == nullptr)
    return false;
  return Rebucket(pBuckets, nBuckets, nBucketCount,
                  [&](Entry* p) { return Hash(p->pszKey) % nBucketCount; });
}

bool AStringHash::WriteToStream(AStdData& Stream, HashWriteFn pFn, void* pContext) {
  if (pFn == nullptr)
    return false;
  return WalkEntries(pBuckets, nBuckets, nTraverseCount, [&](Entry* pEntry) {
    const uint32_t nKey = static_cast<uint32_t>(strlen(pEntry->pszKey));
    return Stream.WriteBE(nKey) && WriteFully(Stream, pEntry->pszKey, nKey) &&
           pFn(Stream, pEntry->pszKey, pEntry->value, pContext);
  });
}

// Record layout, repeated to the end of the stream (no count, no end mark):
//
//   +---------------------+------------------+--------------------------+
//   | key length: u32 BE  | key: length bytes | value: what pFn reads    |
//   +---------------------+------------------+--------------------------+
//
// The stream may end only between records.  The length comes from outside,
// so it is checked before anything is allocated for the key.
bool AStringHash::ReadFromStream(AStdData& Stream, HashReadFn pFn, void* pContext) {
  if (pBuckets == nullptr || nBuckets == 0 || pFn == nullptr)
    return false;
  TraverseGuard Guard(nTraverseCount);
  for (;;) {
    uint8_t aLength[4];
    const uint32_t nGot = ReadFully(Stream, aLength, sizeof(aLength));
    if (nGot == 0)
      return true;
    if (nGot < sizeof(aLength)) {
      DebugPrint("Hash stream ends inside a key length\n");
      return false;
    }
    const uint32_t nKey = (uint32_t(aLength[0]) << 24) | (uint32_t(aLength[1]) << 16) |
                          (uint32_t(aLength[2]) << 8) | uint32_t(aLength[3]);
    if (nKey > MaxStreamKeyLength) {
      DebugPrint("Hash stream key length %u is too long\n", nKey);
      return false;
    }
    char* pszKey = static_cast<char*>(malloc(nKey + 1));
    if (pszKey == nullptr)
      return false;
    if (ReadFully(Stream, pszKey, nKey) < nKey) {
      DebugPrint("Hash stream ends inside a key\n");
      free(pszKey);
      return false;
    }
    pszKey[nKey] = 0;
    const bool bGoOn = pFn(*this, Stream, pszKey, pContext);
    free(pszKey);
    if (!bGoOn)
      return false;
  }
}

// ------------------------------------------------------------ AIntegerHash

AIntegerHash::AIntegerHash(uint32_t nBucketCount, HashFreeFn pFree, void* pContext) {
  if (nBucketCount != 0)
    Create(nBucketCount, pFree, pContext);
}

AIntegerHash::~AIntegerHash() {
  Clear();
}

bool AIntegerHash::Create(uint32_t nBucketCount, HashFreeFn pFree, void* pContext) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets != nullptr || nBucketCount == 0)
    return false;
  pBuckets = NewBuckets<Entry>(nBucketCount);
  if (pBuckets == nullptr)
    return false;
  nBuckets = nBucketCount;
  pFreeFn = pFree;
  pFreeContext = pContext;
  return true;
}

void AIntegerHash::Clear() {
  QM_ASSERT(!nTraverseCount);
  for (uint32_t i = 0; pBuckets != nullptr && i < nBuckets; i++) {
    Entry* pEntry = pBuckets[i];
    pBuckets[i] = nullptr;
    while (pEntry != nullptr) {
      Entry* pNext = pEntry->pNext;
      if (pFreeFn != nullptr)
        pFreeFn(reinterpret_cast<void*>(pEntry->value), pFreeContext);
      delete pEntry;
      pEntry = pNext;
    }
  }
  free(pBuckets);
  pBuckets = nullptr;
  pFreeFn = nullptr;
  pFreeContext = nullptr;
  nBuckets = 0;
  nCount = 0;
}

AIntegerHash::Entry* AIntegerHash::Find(uint32_t nKey) const {
  if (pBuckets == nullptr || nBuckets == 0)
    return nullptr;
  for (Entry* pEntry = pBuckets[nKey % nBuckets]; pEntry != nullptr; pEntry = pEntry->pNext) {
    if (pEntry->nKey == nKey)
      return pEntry;
  }
  return nullptr;
}

bool AIntegerHash::Insert(uint32_t nKey, uintptr_t value) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets == nullptr || nBuckets == 0)
    return false;
  Entry* pFound = Find(nKey);
  if (pFound != nullptr) {
    const uintptr_t old = pFound->value;
    pFound->value = value;
    if (old != value && pFreeFn != nullptr)
      pFreeFn(reinterpret_cast<void*>(old), pFreeContext);
    return true;
  }
  Entry* pEntry = new (std::nothrow) Entry;
  if (pEntry == nullptr)
    return false;
  pEntry->nKey = nKey;
  pEntry->value = value;
  AppendToChain(pBuckets, nKey % nBuckets, pEntry);
  nCount++;
  return true;
}

bool AIntegerHash::Remove(uint32_t nKey) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets == nullptr || nBuckets == 0)
    return false;
  Entry* pEntry =
      UnlinkFirst(&pBuckets[nKey % nBuckets], [&](Entry* p) { return p->nKey == nKey; });
  if (pEntry == nullptr)
    return false;
  if (pFreeFn != nullptr)
    pFreeFn(reinterpret_cast<void*>(pEntry->value), pFreeContext);
  delete pEntry;
  nCount--;
  return true;
}

bool AIntegerHash::Exists(uint32_t nKey) const {
  return Find(nKey) != nullptr;
}

uintptr_t AIntegerHash::Read(uint32_t nKey) const {
  const Entry* pEntry = Find(nKey);
  return pEntry ? pEntry->value : 0;
}

bool AIntegerHash::Walk(bool bFilter, uint32_t nKey, TraverseFn pFn, void* pContext) {
  if (pFn == nullptr)
    return false;
  return WalkEntries(pBuckets, nBuckets, nTraverseCount, [&](Entry* pEntry) {
    if (bFilter && pEntry->nKey != nKey)
      return true;
    return pFn(pEntry->nKey, pEntry->value, pContext);
  });
}

bool AIntegerHash::Traverse(TraverseFn pFn, void* pContext) {
  return Walk(false, 0, pFn, pContext);
}

bool AIntegerHash::TraverseKey(uint32_t nKey, TraverseFn pFn, void* pContext) {
  return Walk(true, nKey, pFn, pContext);
}

bool AIntegerHash::Resize(uint32_t nBucketCount) {
  QM_ASSERT(!nTraverseCount);
  if (nBucketCount == 0 || pBuckets == nullptr)
    return false;
  return Rebucket(pBuckets, nBuckets, nBucketCount,
                  [&](Entry* p) { return p->nKey % nBucketCount; });
}

// ------------------------------------------------------------- ABinaryHash

ABinaryHash::ABinaryHash(uint32_t nKeyBytes, uint32_t nBucketCount, HashFreeFn pFree,
                         void* pContext) {
  if (nKeyBytes != 0 && nBucketCount != 0)
    Create(nKeyBytes, nBucketCount, pFree, pContext);
}

ABinaryHash::~ABinaryHash() {
  Clear();
}

bool ABinaryHash::Create(uint32_t nKeyBytes, uint32_t nBucketCount, HashFreeFn pFree,
                         void* pContext) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets != nullptr || nKeyBytes == 0 || nBucketCount == 0)
    return false;
  pBuckets = NewBuckets<Entry>(nBucketCount);
  if (pBuckets == nullptr)
    return false;
  nKeyLength = nKeyBytes;
  nBuckets = nBucketCount;
  pFreeFn = pFree;
  pFreeContext = pContext;
  return true;
}

void ABinaryHash::Clear() {
  QM_ASSERT(!nTraverseCount);
  for (uint32_t i = 0; pBuckets != nullptr && i < nBuckets; i++) {
    Entry* pEntry = pBuckets[i];
    pBuckets[i] = nullptr;
    while (pEntry != nullptr) {
      Entry* pNext = pEntry->pNext;
      if (pFreeFn != nullptr)
        pFreeFn(reinterpret_cast<void*>(pEntry->value), pFreeContext);
      free(pEntry);
      pEntry = pNext;
    }
  }
  free(pBuckets);
  pBuckets = nullptr;
  pFreeFn = nullptr;
  pFreeContext = nullptr;
  nBuckets = 0;
  nCount = 0;
}

// The string table's recurrence over the key bytes taken as unsigned values.
uint32_t ABinaryHash::Hash(const void* pKey) const {
  const uint8_t* p = static_cast<const uint8_t*>(pKey);
  uint32_t h = 5381;
  for (uint32_t i = 0; i < nKeyLength; i++)
    h = h * 33 + p[i];
  return h;
}

ABinaryHash::Entry* ABinaryHash::Find(const void* pKey) const {
  if (pBuckets == nullptr || nBuckets == 0 || pKey == nullptr)
    return nullptr;
  for (Entry* pEntry = pBuckets[Hash(pKey) % nBuckets]; pEntry != nullptr; pEntry = pEntry->pNext) {
    if (memcmp(pEntry->pKey, pKey, nKeyLength) == 0)
      return pEntry;
  }
  return nullptr;
}

bool ABinaryHash::Insert(const void* pKey, uintptr_t value) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets == nullptr || nBuckets == 0 || pKey == nullptr)
    return false;
  Entry* pFound = Find(pKey);
  if (pFound != nullptr) {
    const uintptr_t old = pFound->value;
    pFound->value = value;
    if (old != value && pFreeFn != nullptr)
      pFreeFn(reinterpret_cast<void*>(old), pFreeContext);
    return true;
  }
  Entry* pEntry = static_cast<Entry*>(malloc(sizeof(Entry) + nKeyLength));
  if (pEntry == nullptr)
    return false;
  pEntry->pKey = reinterpret_cast<uint8_t*>(pEntry + 1);
  memcpy(pEntry->pKey, pKey, nKeyLength);
  pEntry->value = value;
  AppendToChain(pBuckets, Hash(pKey) % nBuckets, pEntry);
  nCount++;
  return true;
}

bool ABinaryHash::Remove(const void* pKey) {
  QM_ASSERT(!nTraverseCount);
  if (pBuckets == nullptr || nBuckets == 0 || pKey == nullptr)
    return false;
  Entry* pEntry = UnlinkFirst(&pBuckets[Hash(pKey) % nBuckets],
                              [&](Entry* p) { return memcmp(p->pKey, pKey, nKeyLength) == 0; });
  if (pEntry == nullptr)
    return false;
  if (pFreeFn != nullptr)
    pFreeFn(reinterpret_cast<void*>(pEntry->value), pFreeContext);
  free(pEntry);
  nCount--;
  return true;
}

bool ABinaryHash::Exists(const void* pKey) const {
  return Find(pKey) != nullptr;
}

uintptr_t ABinaryHash::Read(const void* pKey) const {
  const Entry* pEntry = Find(pKey);
  return pEntry ? pEntry->value : 0;
}

const uint8_t* ABinaryHash::FindKey(const void* pKey) const {
  const Entry* pEntry = Find(pKey);
  return pEntry ? pEntry->pKey : nullptr;
}

bool ABinaryHash::Walk(const void* pFilter, TraverseFn pFn, void* pContext) {
  if (pFn == nullptr)
    return false;
  return WalkEntries(pBuckets, nBuckets, nTraverseCount, [&](Entry* pEntry) {
    if (pFilter != nullptr && memcmp(pEntry->pKey, pFilter, nKeyLength) != 0)
      return true;
    return pFn(pEntry->pKey, pEntry->value, pContext);
  });
}

bool ABinaryHash::Traverse(TraverseFn pFn, void* pContext) {
  return Walk(nullptr, pFn, pContext);
}

bool ABinaryHash::TraverseKey(const void* pKey, TraverseFn pFn, void* pContext) {
  if (pKey == nullptr)
    return false;
  return Walk(pKey, pFn, pContext);
}

bool ABinaryHash::Resize(uint32_t nBucketCount) {
  QM_ASSERT(!nTraverseCount);
  if (nBucketCount == 0 || pBuckets == nullptr)
    return false;
  return Rebucket(pBuckets, nBuckets, nBucketCount,
                  [&](Entry* p) { return Hash(p->pKey) % nBucketCount; });
}
