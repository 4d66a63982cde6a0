/*
 * Checks hash tables keyed by strings, integers and fixed-length bytes through what a caller can
 * see: values read back, walk order, released values and the count of running walks. Small
 * callbacks gather keys or values through the untyped context pointer, and the tests compare the
 * result with a literal list. Many tables get very few buckets, so that keys must share one or the
 * walk order can be worked out by hand. A table takes entries only while it has buckets, and
 * changing it from inside its own walk ends the process, which the death tests expect.
 */
#include "lib/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/NodeType.h"
#include "lib/StdMemFile.h"
#include "lib/strsup.h"

namespace {

// Counts every value the free callback receives.
struct FreeLog {
  std::vector<uintptr_t> aFreed;
  static void Free(void* pValue, void* pContext) {
    // Nothing is really released here, so tests can store plain integers such as 100 as values and
    // later compare the log with them.
    static_cast<FreeLog*>(pContext)->aFreed.push_back(reinterpret_cast<uintptr_t>(pValue));
  }
};

// Collects the keys a walk visits, in order.
bool CollectKey(const char* pszKey, uintptr_t, void* pContext) {
  // The key is copied into a std::string, so the collected list does not depend on the table's own
  // key memory.
  static_cast<std::vector<std::string>*>(pContext)->push_back(pszKey);
  return true;
}

std::vector<std::string> WalkOrder(AStringHash& Table) {
  std::vector<std::string> aKeys;
  Table.Traverse(CollectKey, &aKeys);
  return aKeys;
}

TEST(StringHash, CaseOfKeys) {
  AStringHash Exact(7);
  AStringHash NoCase(7);
  NoCase.SetNoCase();
  // Both tables get the same two inserts. The exact one ends with two entries, while the other
  // treats the second as a replacement: one entry, value 2.
  for (AStringHash* pTable : {&Exact, &NoCase}) {
    ASSERT_TRUE(pTable->Insert("Name", 1));
    ASSERT_TRUE(pTable->Insert("NAME", 2));
  }
  EXPECT_EQ(Exact.GetCount(), 2u);
  EXPECT_EQ(Exact.Read("Name"), 1u);
  EXPECT_FALSE(Exact.Exists("name"));
  EXPECT_EQ(NoCase.GetCount(), 1u);
  EXPECT_EQ(NoCase.Read("name"), 2u);
  EXPECT_STREQ(NoCase.FindKey("nAmE"), "Name"); // the first spelling is kept
}

TEST(StringHash, ReplacingFreesOnlyAnOldValue) {
  FreeLog Log;
  AStringHash Table(10, FreeLog::Free, &Log);
  ASSERT_TRUE(Table.Insert("a", 100));
  ASSERT_TRUE(Table.Insert("a", 200));
  EXPECT_EQ(Table.GetCount(), 1u);
  EXPECT_EQ(Table.Read("a"), 200u);
  // Only 100 has been released at this point, since 200 is still the stored value.
  EXPECT_EQ(Log.aFreed, std::vector<uintptr_t>({100}));

  // Storing the value already there must not release it.
  ASSERT_TRUE(Table.Insert("a", 200));
  EXPECT_EQ(Log.aFreed.size(), 1u);

  EXPECT_TRUE(Table.Remove("a"));
  EXPECT_FALSE(Table.Remove("a"));
  // The failed second Remove added nothing: 100 came from the replacement and 200 from the first
  // Remove.
  EXPECT_EQ(Log.aFreed, std::vector<uintptr_t>({100, 200}));
  ASSERT_TRUE(Table.Insert("b", 300));
  Table.Clear();
  EXPECT_EQ(Log.aFreed.back(), 300u);
  EXPECT_EQ(Table.GetCount(), 0u);
}

// The usual owning table: node values released through DeleteNode; the
// sanitizer build sees any leak or double release.
TEST(StringHash, OwnsNodeValuesThroughDeleteNode) {
  AStringHash Table(10, DeleteNode);
  AString* pFirst = new AString("first");
  ASSERT_TRUE(Table.Insert("k", reinterpret_cast<uintptr_t>(pFirst)));
  // If the table released the old value here, the read on the next line would touch a deleted
  // string.
  ASSERT_TRUE(Table.Insert("k", reinterpret_cast<uintptr_t>(pFirst))); // same value: kept
  EXPECT_EQ(*reinterpret_cast<AString*>(Table.Read("k")), "first");
  // Replacing deletes the first string, so pFirst dangles from here on and must not be used again.
  ASSERT_TRUE(Table.Insert("k", reinterpret_cast<uintptr_t>(new AString("second"))));
  ASSERT_TRUE(Table.Insert("other", reinterpret_cast<uintptr_t>(new AString("third"))));
  EXPECT_TRUE(Table.Remove("other"));
  // "second" is still in the table when the test ends, so the table's destructor has to release
  // it.
  EXPECT_EQ(*reinterpret_cast<AString*>(Table.Read("k")), "second");
}

TEST(StringHash, StoredZeroAndAbsentKeys) {
  AStringHash Table(4);
  ASSERT_TRUE(Table.Insert("zero", 0));
  // Read answers 0 both for a stored zero and for a missing key; only Exists tells the two apart.
  EXPECT_EQ(Table.Read("zero"), 0u);
  EXPECT_TRUE(Table.Exists("zero"));
  EXPECT_EQ(Table.Read("none"), 0u);
  EXPECT_FALSE(Table.Exists("none"));
  EXPECT_EQ(Table.FindKey("none"), nullptr);
}

TEST(StringHash, TableWithoutBuckets) {
  AStringHash Table;
  std::vector<std::string> aKeys;
  EXPECT_FALSE(Table.Insert("a", 1));
  EXPECT_FALSE(Table.Exists("a"));
  EXPECT_EQ(Table.Read("a"), 0u);
  EXPECT_FALSE(Table.Remove("a"));
  EXPECT_FALSE(Table.Traverse(CollectKey, &aKeys));
  // Resize does not stand in for Create: it refuses a table that has no buckets yet.
  EXPECT_FALSE(Table.Resize(4));
  EXPECT_FALSE(Table.Create(0));
  ASSERT_TRUE(Table.Create(4));
  EXPECT_FALSE(Table.Create(8)); // already has buckets
  EXPECT_TRUE(Table.Insert("a", 1));
  Table.Clear();
  EXPECT_FALSE(Table.Insert("a", 1)); // cleared: needs Create again
}

TEST(StringHash, WalkOrder) {
  // One bucket: the order of insertion.
  AStringHash One(1);
  for (const char* psz : {"k3", "k1", "k2"})
    One.Insert(psz, 0);
  EXPECT_EQ(WalkOrder(One), std::vector<std::string>({"k3", "k1", "k2"}));

  // Bytes above 0x7f count as negative in the hash: with 3 buckets "\xff"
  // lands in bucket 2 after "a" in bucket 1 (it would be bucket 0 if the
  // byte counted as 255).
  AStringHash Three(3);
  // The keys go in opposite to the expected walk order, so the result can only come from the
  // bucket order.
  Three.Insert("\xff", 0);
  Three.Insert("a", 0);
  EXPECT_EQ(WalkOrder(Three), std::vector<std::string>({"a", "\xff"}));
}

TEST(StringHash, WalksStopAndFilter) {
  AStringHash Table(5);
  for (const char* psz : {"serialbaud", "serialmode", "tcpport", "ser"})
    Table.Insert(psz, 1);

  struct Case {
    const char* pszPrefix;
    int nLength;
    size_t nWant;
  } const aCases[] = {
      {"serial", 0, 2},  // length below 1: the whole prefix
      {"serialx", 3, 3}, // the first 3 characters only
      {"udp", 0, 0},     // no key has it: never called, still true
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPrefix);
    std::vector<std::string> aKeys;
    EXPECT_TRUE(Table.TraversePrefix(c.pszPrefix, c.nLength, CollectKey, &aKeys));
    // Only the number of keys is compared, because their order depends on the buckets they fall
    // into.
    EXPECT_EQ(aKeys.size(), c.nWant);
  }

  int nCalls = 0;
  // The lambda captures nothing, so it can be passed as a plain callback; the counter travels
  // through the context instead.
  auto StopAtOnce = [](const char*, uintptr_t, void* pContext) {
    ++*static_cast<int*>(pContext);
    return false;
  };
  EXPECT_FALSE(Table.Traverse(StopAtOnce, &nCalls));
  EXPECT_EQ(nCalls, 1);
  // The count must return to 0 even after a walk that was cut short, or the next change to the
  // table would trip the assertion that the death tests look for.
  EXPECT_EQ(Table.GetTraverseCount(), 0);
}

TEST(StringHash, ResizeKeepsEveryKey) {
  // Five keys in two buckets force at least one bucket to hold several, so resizing has to move
  // whole groups and not just single entries.
  AStringHash Table(2);
  const char* apszKeys[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  for (const char* psz : apszKeys)
    Table.Insert(psz, strlen(psz));
  EXPECT_FALSE(Table.Resize(0));
  ASSERT_TRUE(Table.Resize(1));
  EXPECT_EQ(Table.GetCount(), 5u);
  EXPECT_EQ(Table.GetBucketCount(), 1u);
  for (const char* psz : apszKeys)
    EXPECT_EQ(Table.Read(psz), strlen(psz)) << psz;
  // One bucket keeps the order in which the old buckets were emptied into it.
  AStringHash Fresh(2);
  for (const char* psz : apszKeys)
    Fresh.Insert(psz, 0);
  // Fresh has the two buckets Table started with and the same insertion order, so its walk shows
  // the order in which the old buckets were emptied.
  EXPECT_EQ(WalkOrder(Table), WalkOrder(Fresh));
}

TEST(StringHash, CopyDoesNotTakeOwnership) {
  // The log is declared before the tables, so it is still alive when their destructors call Free
  // with its address.
  FreeLog Log;
  {
    AStringHash Original(8, FreeLog::Free, &Log);
    Original.SetNoCase();
    Original.Insert("One", 1);
    Original.Insert("Two", 2);
    {
      // The inner block destroys the copy while the original still holds its values, which lets
      // the check after it see whether the copy released them.
      AStringHash Copy(Original);
      EXPECT_EQ(Copy.GetCount(), 2u);
      EXPECT_EQ(Copy.Read("one"), 1u); // same comparison
      EXPECT_EQ(Copy.GetBucketCount(), 8u);
      EXPECT_EQ(Original.GetTraverseCount(), 0);
    }
    EXPECT_TRUE(Log.aFreed.empty()); // the copy released nothing
  }
  EXPECT_EQ(Log.aFreed.size(), 2u); // the original released each value once
}

TEST(StringHash, InsertAllAndWithPrefix) {
  AStringHash Source(4);
  for (const char* psz : {"tcpport", "udpport", "udpdestport"})
    Source.Insert(psz, 9);
  AStringHash All(4), Udp(4), Empty;
  EXPECT_TRUE(All.InsertAll(Source));
  EXPECT_EQ(All.GetCount(), 3u);
  // A length of 0 means the whole prefix, so "udpport" and "udpdestport" are taken and "tcpport"
  // is left out.
  EXPECT_TRUE(Udp.InsertAllWithPrefix(Source, "udp", 0));
  EXPECT_EQ(Udp.GetCount(), 2u);
  EXPECT_FALSE(All.InsertAll(Empty));    // a source without buckets
  EXPECT_FALSE(Empty.InsertAll(Source)); // a destination without buckets
  // The copying step used directly as a walk callback, with the destination as context: the insert
  // into a table without buckets fails, and that stops the walk with false.
  EXPECT_FALSE(Source.Traverse(AStringHash::InsertEntryFn, &Empty));
}

bool WriteNumber(AStdData& Stream, const char*, uintptr_t value, void*) {
  // The value is narrowed to 32 bits and takes four bytes. The key is left to WriteToStream, so
  // this callback ignores it.
  return Stream.WriteBE(static_cast<uint32_t>(value));
}

// Reads each value into the AStringHash given as context.
bool ReadNumber(AStringHash&, AStdData& Stream, const char* pszKey, void* pContext) {
  uint32_t nValue = 0;
  if (!Stream.ReadBE(nValue))
    return false;
  // A short read or a failed insert answers false, which makes the whole ReadFromStream fail.
  return static_cast<AStringHash*>(pContext)->Insert(pszKey, nValue);
}

TEST(StringHash, StreamRoundTrip) {
  AStringHash Table(3);
  for (const char* psz : {"a", "bb", "ccc", "dddd"})
    Table.Insert(psz, strlen(psz) * 11);
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("w"));
  ASSERT_TRUE(Table.WriteToStream(Memory, WriteNumber, nullptr));
  // Four records of 4 + 4 bytes make 32, and the keys add 1 + 2 + 3 + 4 = 10 without terminators,
  // 42 in all.
  EXPECT_EQ(Memory.GetLength(), 4u * 8 + 10); // length + value per record, plus the keys
  EXPECT_EQ(Table.GetTraverseCount(), 0);

  // Keys come back once each, in the written order.
  Memory.Rewind();
  // Back needs as many buckets as Table for the two walk orders to be comparable. Reader only
  // drives the reading; the entries go into Back.
  AStringHash Back(3);
  AStringHash Reader(1);
  ASSERT_TRUE(Reader.ReadFromStream(Memory, ReadNumber, &Back));
  EXPECT_EQ(WalkOrder(Back), WalkOrder(Table));
  EXPECT_EQ(Back.Read("ccc"), 33u);
  EXPECT_EQ(Reader.GetTraverseCount(), 0);
}

TEST(StringHash, DamagedStreamsFail) {
  struct Case {
    const char* pszName;
    // Built with an explicit length where the bytes contain zeros, which would otherwise end the
    // string early. The complete record is 4 length bytes, 2 key bytes and 4 value bytes, 10 in
    // all. In the last case the literal is split because "ab" are hex digits and would be read as
    // part of the escape.
    std::string sStream;
    bool bWant;
  } const aCases[] = {
      {"empty", "", true},
      {"one record", std::string("\0\0\0\2ab\0\0\0\7", 10), true},
      {"cut in a length", std::string("\0\0\0\2ab\0\0\0\7\0\0", 12), false},
      {"cut in a key", std::string("\0\0\0\5ab", 6), false},
      {"cut in a value", std::string("\0\0\0\2ab\0\0", 8), false},
      // A length no key has: refused before anything is allocated for it.
      {"huge length",
       std::string("\xff\xff\xff\xf0"
                   "ab",
                   6),
       false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AStdMemFile Memory;
    // An empty case has no bytes to open for reading, so it uses a new, empty stream; reading that
    // succeeds with no records.
    if (!c.sStream.empty())
      ASSERT_TRUE(Memory.Open("r", c.sStream.data(), c.sStream.size()));
    else
      ASSERT_TRUE(Memory.Open("w"));
    AStringHash Back(3), Reader(1);
    EXPECT_EQ(Reader.ReadFromStream(Memory, ReadNumber, &Back), c.bWant);
    // Failed reads must leave the walk count balanced as well.
    EXPECT_EQ(Reader.GetTraverseCount(), 0);
  }
}

TEST(StringHashDeathTest, ChangeDuringWalk) {
  AStringHash Table(3);
  Table.Insert("a", 1);
  auto InsertInto = [](const char*, uintptr_t, void* pContext) {
    return static_cast<AStringHash*>(pContext)->Insert("b", 2);
  };
  auto RemoveFrom = [](const char* pszKey, uintptr_t, void* pContext) {
    return static_cast<AStringHash*>(pContext)->Remove(pszKey);
  };
  // EXPECT_DEATH runs its statement in a child process, so Table still holds just "a" for the next
  // check. The pattern is searched for in the child's error output, so the assertion must be
  // active in the build under test.
  EXPECT_DEATH(Table.Traverse(InsertInto, &Table), "!nTraverseCount");
  EXPECT_DEATH(Table.Traverse(RemoveFrom, &Table), "!nTraverseCount");
  // Source and destination are the same table, so the insert happens during the table's own walk.
  EXPECT_DEATH(Table.InsertAll(Table), "!nTraverseCount");
}

bool CollectInteger(uint32_t nKey, uintptr_t, void* pContext) {
  static_cast<std::vector<uint32_t>*>(pContext)->push_back(nKey);
  return true;
}

TEST(IntegerHash, InsertFindWalk) {
  FreeLog Log;
  AIntegerHash Table(4, FreeLog::Free, &Log);
  // For 0xFFFFFFFF the sum n + 1 wraps to 0, so this key stores a zero value and is checked with
  // Exists further down.
  for (uint32_t n : {9u, 2u, 5u, 4u, 0xFFFFFFFFu})
    ASSERT_TRUE(Table.Insert(n, n + 1));
  ASSERT_TRUE(Table.Insert(5, 60));
  EXPECT_EQ(Log.aFreed, std::vector<uintptr_t>({6}));
  EXPECT_EQ(Table.GetCount(), 5u);
  EXPECT_EQ(Table.Read(5), 60u);
  EXPECT_TRUE(Table.Exists(0xFFFFFFFFu));
  EXPECT_FALSE(Table.Exists(1));

  // Buckets are key mod 4: 4 | 9 5 | 2 | 0xFFFFFFFF.
  std::vector<uint32_t> aKeys;
  EXPECT_TRUE(Table.Traverse(CollectInteger, &aKeys));
  EXPECT_EQ(aKeys, std::vector<uint32_t>({4, 9, 5, 2, 0xFFFFFFFFu}));
  aKeys.clear();
  // Key 9 shares the bucket with 5 (both are 1 mod 4), yet only the matching key may be visited.
  EXPECT_TRUE(Table.TraverseKey(5, CollectInteger, &aKeys));
  EXPECT_EQ(aKeys, std::vector<uint32_t>({5}));

  // After a resize the walk follows the new buckets, each filled in the old
  // walk order (mod 3: 9 0xFFFFFFFF | 4 | 5 2).
  EXPECT_FALSE(Table.Resize(0));
  ASSERT_TRUE(Table.Resize(3));
  // CollectInteger appends, so the earlier result has to be dropped first.
  aKeys.clear();
  Table.Traverse(CollectInteger, &aKeys);
  EXPECT_EQ(aKeys, std::vector<uint32_t>({9, 0xFFFFFFFFu, 4, 5, 2}));

  EXPECT_TRUE(Table.Remove(9));
  EXPECT_FALSE(Table.Remove(9));
  EXPECT_EQ(Table.GetCount(), 4u);
}

TEST(BinaryHash, KeysAreCopiedBytes) {
  ABinaryHash Unusable(0, 8);
  EXPECT_FALSE(Unusable.Insert("abc", 1));
  EXPECT_EQ(Unusable.GetKeyLength(), 0u);

  ABinaryHash Table(3, 8);
  char aKey[3] = {'a', 0, 'b'}; // a 0 byte is part of the key
  ASSERT_TRUE(Table.Insert(aKey, 7));
  // Points into the table's own copy of the key, which the test reads again after changing aKey.
  const uint8_t* pStored = Table.FindKey(aKey);
  ASSERT_NE(pStored, nullptr);
  EXPECT_NE(pStored, reinterpret_cast<uint8_t*>(aKey));
  // The lookup now searches for "a\0c", which was never stored, while the stored key keeps its old
  // last byte.
  aKey[2] = 'c';
  EXPECT_FALSE(Table.Exists(aKey));
  EXPECT_EQ(Table.Read("a\0b"), 7u);
  EXPECT_EQ(0, memcmp(pStored, "a\0b", 3));

  ASSERT_TRUE(Table.Insert("xyz", 8));
  // With a single bucket both keys lie together, so TraverseKey has to pick "xyz" by comparing
  // bytes.
  ASSERT_TRUE(Table.Resize(1));
  int nCalls = 0;
  auto Count = [](const uint8_t*, uintptr_t, void* pContext) {
    ++*static_cast<int*>(pContext);
    return true;
  };
  EXPECT_TRUE(Table.TraverseKey("xyz", Count, &nCalls));
  EXPECT_EQ(nCalls, 1);
  EXPECT_TRUE(Table.Remove("xyz"));
  Table.Clear();
  EXPECT_EQ(Table.GetKeyLength(), 3u); // Clear keeps the key length
  EXPECT_FALSE(Table.Create(0, 4));
  EXPECT_TRUE(Table.Create(3, 4));
}

TEST(IntegerHashDeathTest, ChangeDuringWalk) {
  AIntegerHash Table(2);
  Table.Insert(1, 1);
  auto Clear = [](uint32_t, uintptr_t, void* pContext) {
    static_cast<AIntegerHash*>(pContext)->Clear();
    return true;
  };
  // Clear would remove the entries being walked, so it is guarded by the same assertion as Insert
  // and Remove.
  EXPECT_DEATH(Table.Traverse(Clear, &Table), "!nTraverseCount");
}

} // namespace
