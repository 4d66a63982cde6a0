#include "lib/Hash.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/StdData.h"
#include "lib/misc.h"
#include "lib/strsup.h"

namespace {

// Lower-case for ASCII letters only, whatever the process locale.
inline int FoldAscii(int c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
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

// The three tables keep the same fields under the same names, so one set of
// templates serves them all.  What differs per table (the hash, how a key
// matches, how an entry is built and released) is one overload per table in
// the first block below.
struct AHashChains {
  // ---- what differs per table

  static uint32_t HashOf(const AStringHash& Table, const char* pszKey) {
    return Table.Hash(pszKey);
  }
  static uint32_t HashOf(const AIntegerHash&, uint32_t nKey) { return nKey; }
  static uint32_t HashOf(const ABinaryHash& Table, const void* pKey) { return Table.Hash(pKey); }

  static const char* KeyOf(const AStringHash::Entry* pEntry) { return pEntry->pszKey; }
  static uint32_t KeyOf(const AIntegerHash::Entry* pEntry) { return pEntry->nKey; }
  static const uint8_t* KeyOf(const ABinaryHash::Entry* pEntry) { return pEntry->pKey; }

  static bool KeyIs(const AStringHash& Table, const AStringHash::Entry* pEntry,
                    const char* pszKey) {
    return Table.pCompare(pEntry->pszKey, pszKey) == 0;
  }
  static bool KeyIs(const AIntegerHash&, const AIntegerHash::Entry* pEntry, uint32_t nKey) {
    return pEntry->nKey == nKey;
  }
  static bool KeyIs(const ABinaryHash& Table, const ABinaryHash::Entry* pEntry, const void* pKey) {
    return memcmp(pEntry->pKey, pKey, Table.nKeyLength) == 0;
  }

  // Keys passed by pointer may be null; integer keys are always there.
  static bool NoKey(const void* pKey) { return pKey == nullptr; }
  static bool NoKey(uint32_t) { return false; }

  // A new entry holding its own copy of the key (value and link unset), or
  // null when memory runs out.
  static AStringHash::Entry* NewEntry(const AStringHash&, const char* pszKey) {
    AStringHash::Entry* pEntry = new (std::nothrow) AStringHash::Entry;
    if (pEntry == nullptr)
      return nullptr;
    pEntry->pszKey = strdup(pszKey);
    if (pEntry->pszKey == nullptr) {
      delete pEntry;
      return nullptr;
    }
    return pEntry;
  }
  static AIntegerHash::Entry* NewEntry(const AIntegerHash&, uint32_t nKey) {
    AIntegerHash::Entry* pEntry = new (std::nothrow) AIntegerHash::Entry;
    if (pEntry != nullptr)
      pEntry->nKey = nKey;
    return pEntry;
  }
  // One allocation: the entry, then its key bytes.
  static ABinaryHash::Entry* NewEntry(const ABinaryHash& Table, const void* pKey) {
    auto* pEntry =
        static_cast<ABinaryHash::Entry*>(malloc(sizeof(ABinaryHash::Entry) + Table.nKeyLength));
    if (pEntry == nullptr)
      return nullptr;
    pEntry->pKey = reinterpret_cast<uint8_t*>(pEntry + 1);
    memcpy(pEntry->pKey, pKey, Table.nKeyLength);
    return pEntry;
  }

  static void DeleteEntry(AStringHash::Entry* pEntry) {
    free(pEntry->pszKey);
    delete pEntry;
  }
  static void DeleteEntry(AIntegerHash::Entry* pEntry) { delete pEntry; }
  static void DeleteEntry(ABinaryHash::Entry* pEntry) { free(pEntry); }

  // ---- the shared chain logic; T is the table, its Entry the chain link

  template <class T> static bool HasBuckets(const T& Table) {
    return Table.pBuckets != nullptr && Table.nBuckets != 0;
  }

  template <class E> static E** NewBuckets(uint32_t nBuckets) {
    return static_cast<E**>(calloc(nBuckets, sizeof(E*)));
  }

  template <class T>
  static bool Create(T& Table, uint32_t nBuckets, HashFreeFn pFree, void* pContext) {
    if (Table.pBuckets != nullptr || nBuckets == 0)
      return false;
    Table.pBuckets = NewBuckets<typename T::Entry>(nBuckets);
    if (Table.pBuckets == nullptr)
      return false;
    Table.nBuckets = nBuckets;
    Table.pFreeFn = pFree;
    Table.pFreeContext = pContext;
    return true;
  }

  template <class T> static void FreeValue(const T& Table, uintptr_t value) {
    if (Table.pFreeFn != nullptr)
      Table.pFreeFn(reinterpret_cast<void*>(value), Table.pFreeContext);
  }

  // Releases every entry (its value through the free callback) and the
  // buckets; the table is left as a table without buckets.
  template <class T> static void Clear(T& Table) {
    for (uint32_t i = 0; Table.pBuckets != nullptr && i < Table.nBuckets; i++) {
      typename T::Entry* pEntry = Table.pBuckets[i];
      Table.pBuckets[i] = nullptr;
      while (pEntry != nullptr) {
        typename T::Entry* pNext = pEntry->pNext;
        FreeValue(Table, pEntry->value);
        DeleteEntry(pEntry);
        pEntry = pNext;
      }
    }
    free(Table.pBuckets);
    Table.pBuckets = nullptr;
    Table.pFreeFn = nullptr;
    Table.pFreeContext = nullptr;
    Table.nBuckets = 0;
    Table.nCount = 0;
  }

  // The first entry of the key's chain that matches it, or null (also for a
  // null key or a table without buckets).
  template <class T, class K> static typename T::Entry* Find(const T& Table, K key) {
    if (!HasBuckets(Table) || NoKey(key))
      return nullptr;
    for (typename T::Entry* pEntry = Table.pBuckets[HashOf(Table, key) % Table.nBuckets];
         pEntry != nullptr; pEntry = pEntry->pNext) {
      if (KeyIs(Table, pEntry, key))
        return pEntry;
    }
    return nullptr;
  }

  template <class E> static void AppendToChain(E** pBuckets, uint32_t nBucket, E* pEntry) {
    pEntry->pNext = nullptr;
    E** ppLink = &pBuckets[nBucket];
    while (*ppLink != nullptr)
      ppLink = &(*ppLink)->pNext;
    *ppLink = pEntry;
  }

  template <class T, class K> static bool Insert(T& Table, K key, uintptr_t value) {
    if (!HasBuckets(Table) || NoKey(key))
      return false;
    typename T::Entry* pFound = Find(Table, key);
    if (pFound != nullptr) {
      const uintptr_t old = pFound->value;
      pFound->value = value;
      // Storing the value already there must not release it.
      if (old != value)
        FreeValue(Table, old);
      return true;
    }
    typename T::Entry* pEntry = NewEntry(Table, key);
    if (pEntry == nullptr)
      return false;
    pEntry->value = value;
    AppendToChain(Table.pBuckets, HashOf(Table, key) % Table.nBuckets, pEntry);
    Table.nCount++;
    return true;
  }

  template <class T, class K> static bool Remove(T& Table, K key) {
    if (!HasBuckets(Table) || NoKey(key))
      return false;
    for (typename T::Entry** ppLink = &Table.pBuckets[HashOf(Table, key) % Table.nBuckets];
         *ppLink != nullptr; ppLink = &(*ppLink)->pNext) {
      typename T::Entry* pEntry = *ppLink;
      if (!KeyIs(Table, pEntry, key))
        continue;
      *ppLink = pEntry->pNext;
      FreeValue(Table, pEntry->value);
      DeleteEntry(pEntry);
      Table.nCount--;
      return true;
    }
    return false;
  }

  // Moves every entry into a new array of nNew buckets, old buckets in order
  // and each chain from head to tail, each entry joining the tail of its new
  // chain.  Nothing changes when the new array cannot be had.
  template <class T> static bool Resize(T& Table, uint32_t nNew) {
    if (nNew == 0 || Table.pBuckets == nullptr)
      return false;
    typedef typename T::Entry E;
    E** pNew = NewBuckets<E>(nNew);
    if (pNew == nullptr)
      return false;
    for (uint32_t i = 0; i < Table.nBuckets; i++) {
      E* pEntry = Table.pBuckets[i];
      while (pEntry != nullptr) {
        E* pNext = pEntry->pNext;
        AppendToChain(pNew, HashOf(Table, KeyOf(pEntry)) % nNew, pEntry);
        pEntry = pNext;
      }
    }
    free(Table.pBuckets);
    Table.pBuckets = pNew;
    Table.nBuckets = nNew;
    return true;
  }

  // The walk behind every Traverse: buckets from 0, each chain from its head;
  // Visit (entry) answers false to stop.  The count guards the table against
  // changes from inside the callback (a const table counts too: the copy
  // constructor walks its source).
  template <class T, class VisitFn> static bool Walk(T& Table, VisitFn Visit) {
    if (!HasBuckets(Table))
      return false;
    TraverseGuard Guard(Table.nTraverseCount);
    for (uint32_t i = 0; i < Table.nBuckets; i++) {
      for (typename T::Entry* pEntry = Table.pBuckets[i]; pEntry != nullptr;
           pEntry = pEntry->pNext) {
        if (!Visit(pEntry))
          return false;
      }
    }
    return true;
  }
};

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
  if (!AHashChains::HasBuckets(Other) || !Create(Other.nBuckets))
    return;
  AHashChains::Walk(Other,
                    [&](const Entry* pEntry) { return Insert(pEntry->pszKey, pEntry->value); });
}

AStringHash::~AStringHash() {
  Clear();
}

bool AStringHash::Create(uint32_t nBucketCount, HashFreeFn pFree, void* pContext) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Create(*this, nBucketCount, pFree, pContext);
}

void AStringHash::Clear() {
  QM_ASSERT(!nTraverseCount);
  AHashChains::Clear(*this);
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

bool AStringHash::Insert(const char* pszKey, uintptr_t value) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Insert(*this, pszKey, value);
}

bool AStringHash::Remove(const char* pszKey) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Remove(*this, pszKey);
}

bool AStringHash::Exists(const char* pszKey) const {
  return AHashChains::Find(*this, pszKey) != nullptr;
}

uintptr_t AStringHash::Read(const char* pszKey) const {
  const Entry* pEntry = AHashChains::Find(*this, pszKey);
  return pEntry ? pEntry->value : 0;
}

const char* AStringHash::FindKey(const char* pszKey) const {
  const Entry* pEntry = AHashChains::Find(*this, pszKey);
  return pEntry ? pEntry->pszKey : nullptr;
}

bool AStringHash::TraverseFiltered(const char* pszPrefix, int nLength, HashTraverseFn pFn,
                                   void* pContext) {
  if (pFn == nullptr)
    return false;
  size_t nPrefix = 0;
  if (pszPrefix != nullptr)
    nPrefix = nLength < 1 ? strlen(pszPrefix) : static_cast<size_t>(nLength);
  return AHashChains::Walk(*this, [&](Entry* pEntry) {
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
  return AHashChains::Resize(*this, nBucketCount);
}

bool AStringHash::WriteToStream(AStdData& Stream, HashWriteFn pFn, void* pContext) {
  if (pFn == nullptr)
    return false;
  return AHashChains::Walk(*this, [&](Entry* pEntry) {
    const uint32_t nKey = static_cast<uint32_t>(strlen(pEntry->pszKey));
    return Stream.WriteBE(nKey) && Stream.WriteFully(pEntry->pszKey, nKey) &&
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
  if (!AHashChains::HasBuckets(*this) || pFn == nullptr)
    return false;
  TraverseGuard Guard(nTraverseCount);
  for (;;) {
    uint8_t aLength[4];
    const uint32_t nGot = Stream.ReadFully(aLength, sizeof(aLength));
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
    if (Stream.ReadFully(pszKey, nKey) < nKey) {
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
  return AHashChains::Create(*this, nBucketCount, pFree, pContext);
}

void AIntegerHash::Clear() {
  QM_ASSERT(!nTraverseCount);
  AHashChains::Clear(*this);
}

bool AIntegerHash::Insert(uint32_t nKey, uintptr_t value) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Insert(*this, nKey, value);
}

bool AIntegerHash::Remove(uint32_t nKey) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Remove(*this, nKey);
}

bool AIntegerHash::Exists(uint32_t nKey) const {
  return AHashChains::Find(*this, nKey) != nullptr;
}

uintptr_t AIntegerHash::Read(uint32_t nKey) const {
  const Entry* pEntry = AHashChains::Find(*this, nKey);
  return pEntry ? pEntry->value : 0;
}

bool AIntegerHash::Walk(bool bFilter, uint32_t nKey, TraverseFn pFn, void* pContext) {
  if (pFn == nullptr)
    return false;
  return AHashChains::Walk(*this, [&](Entry* pEntry) {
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
  return AHashChains::Resize(*this, nBucketCount);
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
  if (nKeyBytes == 0 || !AHashChains::Create(*this, nBucketCount, pFree, pContext))
    return false;
  nKeyLength = nKeyBytes;
  return true;
}

void ABinaryHash::Clear() {
  QM_ASSERT(!nTraverseCount);
  AHashChains::Clear(*this);
}

// The string table's recurrence over the key bytes taken as unsigned values.
uint32_t ABinaryHash::Hash(const void* pKey) const {
  const uint8_t* p = static_cast<const uint8_t*>(pKey);
  uint32_t h = 5381;
  for (uint32_t i = 0; i < nKeyLength; i++)
    h = h * 33 + p[i];
  return h;
}

bool ABinaryHash::Insert(const void* pKey, uintptr_t value) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Insert(*this, pKey, value);
}

bool ABinaryHash::Remove(const void* pKey) {
  QM_ASSERT(!nTraverseCount);
  return AHashChains::Remove(*this, pKey);
}

bool ABinaryHash::Exists(const void* pKey) const {
  return AHashChains::Find(*this, pKey) != nullptr;
}

uintptr_t ABinaryHash::Read(const void* pKey) const {
  const Entry* pEntry = AHashChains::Find(*this, pKey);
  return pEntry ? pEntry->value : 0;
}

const uint8_t* ABinaryHash::FindKey(const void* pKey) const {
  const Entry* pEntry = AHashChains::Find(*this, pKey);
  return pEntry ? pEntry->pKey : nullptr;
}

bool ABinaryHash::Walk(const void* pFilter, TraverseFn pFn, void* pContext) {
  if (pFn == nullptr)
    return false;
  return AHashChains::Walk(*this, [&](Entry* pEntry) {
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
  return AHashChains::Resize(*this, nBucketCount);
}
