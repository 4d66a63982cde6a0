#pragma once
// Chained hash tables with a fixed bucket count: AStringHash (text keys),
// AIntegerHash (32-bit keys) and ABinaryHash (fixed-length byte keys).
//
// Each maps a key to one pointer-sized value.  A table may own its values
// through a free callback, called whenever a value leaves the table (replaced,
// removed, cleared or destroyed).  Keys are copied into the table.  A table
// never rehashes by itself; only Resize changes its bucket count.
//
// A table without buckets (made with 0 buckets, or after Clear) refuses every
// insertion and finds nothing until Create gives it buckets.
//
// Walks call back for each entry in bucket order, each chain in the order its
// entries were added.  A callback may read the table but must not change it:
// Create, Clear, Insert, Remove and Resize during a walk of the same table
// stop the program with the assertion "!nTraverseCount".

#include <cstddef>
#include <cstdint>

class AStdData;
class AStringHash;
// The bucket and chain operations the three tables share (Hash.cpp).
struct AHashChains;

// Values are integers wide enough to hold a pointer.  The free callback gets the value as a
// pointer, so DeleteNode (NodeType.h) and the like serve as they are.
typedef void (*HashFreeFn)(void* pValue, void* pContext);
// false stops the walk.
typedef bool (*HashTraverseFn)(const char* pszKey, uintptr_t value, void* pContext);
// Writes one value to the stream; false ends the write with a failure.
typedef bool (*HashWriteFn)(AStdData& stream, const char* pszKey, uintptr_t value, void* pContext);
// Reads the value of pszKey from the stream and decides what to do with both;
// false ends the read with a failure.  The table being read counts as being
// walked, so the callback must collect into another table.
typedef bool (*HashReadFn)(AStringHash& table, AStdData& stream, const char* pszKey,
                           void* pContext);

class AStringHash {
public:
  typedef int (*CompareFn)(const char* pszKey1, const char* pszKey2);
  typedef int (*CompareNFn)(const char* pszKey1, const char* pszKey2, size_t nLength);

  // Longest key ReadFromStream accepts; a longer length field means the
  // stream is not one of ours.
  static const uint32_t MaxStreamKeyLength = 65536;

  // With nBuckets 0 the table has no buckets and the callback is not kept
  // (Create supplies both later).
  explicit AStringHash(uint32_t nBuckets = 0, HashFreeFn pFreeFn = nullptr,
                       void* pFreeContext = nullptr);
  // Same comparison, bucket count and entries (keys copied).  The copy does
  // not take the free callback: the values stay owned by the original, which
  // alone releases them.
  AStringHash(const AStringHash& Other);
  AStringHash& operator=(const AStringHash&) = delete;
  ~AStringHash();

  // False when the table already has buckets, for 0 buckets, or when the
  // bucket array cannot be had.
  bool Create(uint32_t nBuckets, HashFreeFn pFreeFn = nullptr, void* pFreeContext = nullptr);
  // Releases every entry (values through the free callback) and the buckets;
  // the comparison functions stay.
  void Clear();

  // Stores value under a copy of the key, or replaces the value of an existing
  // key; the old value goes to the free callback unless it is the value being
  // stored.  False without buckets or when memory runs out (table unchanged).
  bool Insert(const char* pszKey, uintptr_t value);
  bool Remove(const char* pszKey);
  bool Exists(const char* pszKey) const;
  // The value, or 0 when absent (Exists tells a stored 0 from absence).
  uintptr_t Read(const char* pszKey) const;
  // The table's own copy of the key, or null.
  const char* FindKey(const char* pszKey) const;

  bool Traverse(HashTraverseFn pFn, void* pContext);
  // Only keys beginning with the first nLength characters of pszPrefix (all of
  // it when nLength < 1), compared with pCompareN.
  bool TraversePrefix(const char* pszPrefix, int nLength, HashTraverseFn pFn, void* pContext);
  // Inserts every entry of Source, stopping at the first failed insertion.
  // This table's own free callback applies to what it receives.
  bool InsertAll(AStringHash& Source);
  bool InsertAllWithPrefix(AStringHash& Source, const char* pszPrefix, int nLength);
  // Moves every entry into nBuckets new buckets; false for 0 buckets, without
  // buckets, or when the new array cannot be had (nothing changes).
  bool Resize(uint32_t nBuckets);

  // A walk callback that inserts into the AStringHash passed as context.
  static bool InsertEntryFn(const char* pszKey, uintptr_t value, void* pContext);

  // Stream form: per entry, the key length as a big-endian 32-bit number, the
  // key bytes without a terminator, then whatever pFn writes for the value.
  bool WriteToStream(AStdData& Stream, HashWriteFn pFn, void* pContext);
  // Reads records until the stream ends cleanly between two records (true).
  // A record cut short, or a key length above MaxStreamKeyLength, answers
  // false.
  bool ReadFromStream(AStdData& Stream, HashReadFn pFn, void* pContext);

  // Sets pCompare and pCompareN to AsciiCompareNoCase and AsciiCompareNoCaseN
  // (strsup.h), which makes the keys ignore ASCII letter case; the hash then
  // folds case too.  Call it (or set the two yourself) before the first
  // insertion.
  void SetNoCase();

  uint32_t GetCount() const { return static_cast<uint32_t>(nCount); }
  uint32_t GetBucketCount() const { return nBuckets; }
  int32_t GetTraverseCount() const { return nTraverseCount; }

  CompareFn pCompare;
  CompareNFn pCompareN;

  struct Entry {
    char* pszKey;
    uintptr_t value;
    Entry* pNext;
  };

private:
  Entry** pBuckets{nullptr};
  HashFreeFn pFreeFn{nullptr};
  void* pFreeContext{nullptr};
  uint32_t nBuckets{0};
  mutable int32_t nTraverseCount{0}; // a copy walks its const source
  int32_t nCount{0};

  friend struct AHashChains;
  uint32_t Hash(const char* pszKey) const;
  bool TraverseFiltered(const char* pszPrefix, int nLength, HashTraverseFn pFn, void* pContext);
  bool InsertFrom(AStringHash& Source, const char* pszPrefix, int nLength);
};

class AIntegerHash {
public:
  typedef bool (*TraverseFn)(uint32_t nKey, uintptr_t value, void* pContext);

  explicit AIntegerHash(uint32_t nBuckets = 0, HashFreeFn pFreeFn = nullptr,
                        void* pFreeContext = nullptr);
  AIntegerHash(const AIntegerHash&) = delete;
  AIntegerHash& operator=(const AIntegerHash&) = delete;
  ~AIntegerHash();

  bool Create(uint32_t nBuckets, HashFreeFn pFreeFn = nullptr, void* pFreeContext = nullptr);
  void Clear();
  bool Insert(uint32_t nKey, uintptr_t value);
  bool Remove(uint32_t nKey);
  bool Exists(uint32_t nKey) const;
  uintptr_t Read(uint32_t nKey) const;
  bool Traverse(TraverseFn pFn, void* pContext);
  // Only the entries whose key is nKey.
  bool TraverseKey(uint32_t nKey, TraverseFn pFn, void* pContext);
  bool Resize(uint32_t nBuckets);

  uint32_t GetCount() const { return static_cast<uint32_t>(nCount); }
  uint32_t GetBucketCount() const { return nBuckets; }
  int32_t GetTraverseCount() const { return nTraverseCount; }

  struct Entry {
    uint32_t nKey;
    uintptr_t value;
    Entry* pNext;
  };

private:
  Entry** pBuckets{nullptr};
  HashFreeFn pFreeFn{nullptr};
  void* pFreeContext{nullptr};
  uint32_t nBuckets{0};
  int32_t nTraverseCount{0};
  int32_t nCount{0};

  friend struct AHashChains;
  bool Walk(bool bFilter, uint32_t nKey, TraverseFn pFn, void* pContext);
};

class ABinaryHash {
public:
  typedef bool (*TraverseFn)(const uint8_t* pKey, uintptr_t value, void* pContext);

  // Keys are nKeyLength bytes.  The table is usable only when both numbers
  // are non-zero; otherwise every field stays 0 until Create.
  explicit ABinaryHash(uint32_t nKeyLength = 0, uint32_t nBuckets = 0, HashFreeFn pFreeFn = nullptr,
                       void* pFreeContext = nullptr);
  ABinaryHash(const ABinaryHash&) = delete;
  ABinaryHash& operator=(const ABinaryHash&) = delete;
  ~ABinaryHash();

  bool Create(uint32_t nKeyLength, uint32_t nBuckets, HashFreeFn pFreeFn = nullptr,
              void* pFreeContext = nullptr);
  // Keeps the key length.
  void Clear();
  bool Insert(const void* pKey, uintptr_t value);
  bool Remove(const void* pKey);
  bool Exists(const void* pKey) const;
  uintptr_t Read(const void* pKey) const;
  // The entry's own key bytes, or null.
  const uint8_t* FindKey(const void* pKey) const;
  bool Traverse(TraverseFn pFn, void* pContext);
  bool TraverseKey(const void* pKey, TraverseFn pFn, void* pContext);
  bool Resize(uint32_t nBuckets);

  uint32_t GetCount() const { return static_cast<uint32_t>(nCount); }
  uint32_t GetBucketCount() const { return nBuckets; }
  uint32_t GetKeyLength() const { return nKeyLength; }
  int32_t GetTraverseCount() const { return nTraverseCount; }

  // One allocation: the entry followed by its nKeyLength key bytes.
  struct Entry {
    uint8_t* pKey;
    uintptr_t value;
    Entry* pNext;
  };

private:
  Entry** pBuckets{nullptr};
  HashFreeFn pFreeFn{nullptr};
  void* pFreeContext{nullptr};
  uint32_t nKeyLength{0};
  uint32_t nBuckets{0};
  int32_t nTraverseCount{0};
  int32_t nCount{0};

  friend struct AHashChains;
  uint32_t Hash(const void* pKey) const;
  bool Walk(const void* pFilter, TraverseFn pFn, void* pContext);
};
