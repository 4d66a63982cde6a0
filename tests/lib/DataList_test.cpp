/*
 * Checks the pointer list ADataList, mostly with plain numbers cast to pointers, so that order,
 * duplicates and ownership can be compared without allocating items. Make builds a list, the test
 * changes it, and Items turns the result back into a vector for one comparison. Tests about
 * ownership also give the list DestroyLog::Record with a DestroyLog as context, then count the
 * recorded calls. The log has to be declared before the list, because the list's destructor may
 * still write to it.
 */
#include "lib/DataList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void* Item(intptr_t n) {
  return reinterpret_cast<void*>(n);
}

std::vector<intptr_t> Items(const ADataList& list) {
  std::vector<intptr_t> v;
  for (int i = 0; i < list.Count(); i++) {
    v.push_back(reinterpret_cast<intptr_t>(list[(unsigned)i]));
  }
  return v;
}

ADataList Make(std::initializer_list<intptr_t> items) {
  ADataList list;
  for (intptr_t n : items) {
    list.Insert(Item(n));
  }
  return list;
}

// Records every destroy call as (item, user data).
struct DestroyLog {
  std::vector<std::pair<intptr_t, void*>> calls;
  // Static, so that it converts to a plain function pointer; the log arrives through pContext
  // instead of a this pointer.
  static void Record(void* pItem, void* pContext) {
    static_cast<DestroyLog*>(pContext)->calls.emplace_back(reinterpret_cast<intptr_t>(pItem),
                                                           pContext);
  }
};

} // namespace

TEST(DataList, NewListIsEmpty) {
  ADataList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Find(nullptr), -1);
  EXPECT_EQ(list.PopFront(), nullptr);
  EXPECT_EQ(list.PopBack(), nullptr);
  EXPECT_EQ(list.RemoveAt(0), nullptr);
  EXPECT_EQ(list.Remove(Item(1)), -1);
  bool bCalled = false;
  // The callback would set the flag and then return false to stop, so a true result with the flag
  // still false shows that it was not called.
  EXPECT_TRUE(list.ForEach(
      [](void*, void* pCalled) { return *static_cast<bool*>(pCalled) = true, false; }, &bCalled));
  EXPECT_FALSE(bCalled);
}

TEST(DataList, GrowsByStepKeepingASpareSlot) {
  ADataList list;
  list.Insert(Item(1));
  EXPECT_EQ(list.Capacity(), 18);
  for (int i = 2; i <= 16; i++) {
    list.Insert(Item(i));
  }
  EXPECT_EQ(list.Capacity(), 18);
  // Sixteen items leave two of the 18 slots free. The seventeenth already adds 16 more, giving 34,
  // instead of using up the reserve.
  list.Insert(Item(17));
  EXPECT_EQ(list.Capacity(), 34);
  EXPECT_EQ(list.Count(), 17);
  EXPECT_EQ(list[16], Item(17));
  EXPECT_EQ(list.Items()[17], nullptr);
}

TEST(DataList, InsertPositions) {
  struct Case {
    int nIndex;
    int nWantAt;
    std::vector<intptr_t> want;
  } const aCases[] = {
      {-5, 0, {9, 1, 2, 3}}, // below 0 counts as 0
      {0, 0, {9, 1, 2, 3}},
      {1, 1, {1, 9, 2, 3}}, // later items move up
      {3, 3, {1, 2, 3, 9}}, // index equal to count appends
      {ADataList::AppendIndex, 3, {1, 2, 3, 9}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nIndex);
    ADataList list = Make({1, 2, 3});
    // Insert answers the index the item really took, which differs from the one asked for when
    // that was out of range: -5 gives 0.
    EXPECT_EQ(list.Insert(Item(9), c.nIndex), c.nWantAt);
    EXPECT_EQ(Items(list), c.want);
  }
}

TEST(DataList, Duplicates) {
  ADataList list = Make({1, 2, 1});
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Remove(Item(1)), 0); // only the first occurrence goes
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{2, 1}));
  EXPECT_EQ(list.Find(Item(1), 2), -1);

  ADataList unique;
  unique.SetAllowDuplicates(false);
  unique.Insert(Item(5));
  unique.Insert(Item(6));
  EXPECT_EQ(unique.Insert(Item(6), 0), 1); // answers the present index, moves nothing
  void* const aMore[] = {Item(7), Item(5)};
  // The size counts bytes, not elements, hence sizeof. Of the two entries only 7 is added; 5 is
  // already at index 0.
  EXPECT_EQ(unique.AppendArray(aMore, sizeof(aMore)), 2);
  EXPECT_EQ(Items(unique), (std::vector<intptr_t>{5, 6, 7}));
  unique += list; // 2 is new, 1 is new
  EXPECT_EQ(Items(unique), (std::vector<intptr_t>{5, 6, 7, 2, 1}));

  ADataList copy(unique);
  EXPECT_FALSE(copy.AllowsDuplicates());
}

TEST(DataList, Set) {
  ADataList empty;
  EXPECT_EQ(empty.Set(0, Item(1)), -1); // nothing to replace without growing
  EXPECT_EQ(empty.Count(), 0);

  ADataList grown;
  EXPECT_EQ(grown.Set(9, Item(7), true), 9);
  EXPECT_EQ(grown.Count(), 10);
  EXPECT_GE(grown.Capacity(), 12);
  for (unsigned i = 0; i < 9; i++) {
    EXPECT_EQ(grown[i], nullptr) << i;
  }
  EXPECT_EQ(grown[9], Item(7));

  ADataList three = Make({1, 2, 3});
  EXPECT_EQ(three.Set(9, Item(8)), 2); // beyond the end replaces the last item
  EXPECT_EQ(three.Set(0, Item(6)), 0);
  EXPECT_EQ(Items(three), (std::vector<intptr_t>{6, 2, 8}));
}

TEST(DataList, SetAfterDestroyOrRemoveNeverRevivesOldPointers) {
  DestroyLog log;
  ADataList list = Make({1, 2, 3});
  list.SetDestructor(DestroyLog::Record, &log);
  list.DestroyItems();
  EXPECT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(list.Count(), 0);
  // These slots held 1, 2 and 3 before the destroy. Filling the gap below index 3 must write
  // nulls, or destroyed pointers would return to the list and be destroyed again.
  list.Set(3, Item(4), true);
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{0, 0, 0, 4}));

  ADataList popped = Make({1, 2, 3});
  popped.PopBack();
  popped.PopFront();
  popped.Set(2, Item(9), true);
  EXPECT_EQ(Items(popped), (std::vector<intptr_t>{2, 0, 9}));
}

TEST(DataList, DestroyCallbackOnlyWhenDestroying) {
  DestroyLog log;
  {
    ADataList list = Make({1, 2, 3, 4, 5});
    list.SetDestructor(DestroyLog::Record, &log);
    // Each way of removing gives the item up without calling the callback: {1, 2, 3, 4, 5} loses
    // 2, 1, 3, 5 and finally 4.
    EXPECT_EQ(list.Remove(Item(2)), 1);
    EXPECT_EQ(list.RemoveAt(0), Item(1));
    EXPECT_EQ(list.PopFront(), Item(3));
    EXPECT_EQ(list.PopBack(), Item(5));
    list.RemoveEach(Make({4}));
    EXPECT_TRUE(log.calls.empty());
    list.Insert(Item(7));
    list.Insert(Item(8));
    // Clear destroys in index order, 7 before 8, and frees the slots. The callback stays set, so
    // the 9 inserted afterwards is destroyed when the scope ends.
    list.Clear();
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0], std::make_pair(intptr_t(7), static_cast<void*>(&log)));
    EXPECT_EQ(log.calls[1].first, 8);
    EXPECT_EQ(list.Capacity(), 0);
    list.Insert(Item(9));
  }
  ASSERT_EQ(log.calls.size(), 3u); // the destructor destroys what is left
  EXPECT_EQ(log.calls[2].first, 9);
}

TEST(DataList, CopiesAreShallowAndOnlyTheOriginalDestroys) {
  DestroyLog log;
  ADataList original = Make({1, 2});
  original.SetDestructor(DestroyLog::Record, &log);
  {
    ADataList copy(original);
    EXPECT_TRUE(copy == original);
    // Both lists hold the same pointers. If the copy took the callback too, each item would be
    // destroyed twice.
    EXPECT_EQ(copy.GetDestructor(), nullptr);
  }
  EXPECT_TRUE(log.calls.empty());

  original = original; // self-assignment keeps the items and destroys nothing
  EXPECT_EQ(Items(original), (std::vector<intptr_t>{1, 2}));
  EXPECT_TRUE(log.calls.empty());

  // Assignment keeps this list's own callback and destroys the items it replaces.
  original = Make({3, 4}); // same count: slots reused
  EXPECT_EQ(Items(original), (std::vector<intptr_t>{3, 4}));
  // The two calls are for 1 and 2. The temporary from Make has no callback, so its end does not
  // destroy the items just assigned.
  EXPECT_EQ(log.calls.size(), 2u);
  original = Make({5, 6, 7}); // other count: cleared and rebuilt
  EXPECT_EQ(Items(original), (std::vector<intptr_t>{5, 6, 7}));
  EXPECT_EQ(original.Capacity(), 3 + 2 + ADataList::DefaultGrowthStep);
  EXPECT_EQ(log.calls.size(), 4u);
  original = ADataList();
  EXPECT_EQ(original.Count(), 0);
  EXPECT_EQ(log.calls.size(), 7u);
  EXPECT_EQ(original.GetDestructor(), DestroyLog::Record);
}

TEST(DataList, AppendSeries) {
  // Item i is (nStart + i) * nMul / nDiv, multiplied first: the first case gives 30 / 3 = 10 at i
  // = 3, where dividing first would give 9.
  struct Case {
    unsigned nCount;
    int32_t nStart, nMul, nDiv;
    bool bWant;
    std::vector<intptr_t> want;
  } const aCases[] = {
      {4, 0, 10, 3, true, {0, 3, 6, 10}},
      {3, -2, 1, 1, true, {-2, -1, 0}},
      {2, 2000000000, 4, 2, true, {4000000000, 4000000002}}, // the product needs 64 bits
      {0, 1, 1, 1, false, {}},
      {3, 1, 1, 0, false, {}}, // no division by zero
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nStart);
    ADataList list;
    EXPECT_EQ(list.AppendSeries(c.nCount, c.nStart, c.nMul, c.nDiv), c.bWant);
    EXPECT_EQ(Items(list), c.want);
  }
  ADataList unique = Make({1});
  unique.SetAllowDuplicates(false);
  unique.AppendSeries(2, 1, 1, 1); // duplicates are not tested
  EXPECT_EQ(Items(unique), (std::vector<intptr_t>{1, 1, 2}));
}

TEST(DataList, AppendAllToItself) {
  ADataList list = Make({1, 2});
  // The source grows while it is read, so its old count has to bound the copying; an end read anew
  // after each append would keep moving away.
  EXPECT_TRUE(list.AppendAll(list));
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{1, 2, 1, 2}));
  list.RemoveEach(Make({2, 2, 3}));
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{1, 1}));
  list.RemoveEach(list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(DataList, FindMember) {
  struct Record {
    int8_t c;
    uint16_t w;
    int32_t n;
    int64_t q;
    float f;
    double d;
    char sz[4];
  };
  Record a{1, 100, -5, 1LL << 40, 1.5f, 2.25, "abc"};
  Record b{2, 200, 7, -1, 0.5f, -3.0, "xyz"};
  ADataList list;
  list.Insert(&a);
  list.Insert(nullptr); // never dereferenced
  list.Insert(&b);
  list.Insert(&a);

  // The cast gives the searched value the width of the member at that offset. The items are a,
  // null, b, a, so b is found at 2.
  EXPECT_EQ(list.FindMember(offsetof(Record, c), int8_t(2)), 2);
  EXPECT_EQ(list.FindMember(offsetof(Record, w), uint16_t(100), 1), 3);
  EXPECT_EQ(list.FindMember(offsetof(Record, n), int32_t(7)), 2);
  EXPECT_EQ(list.FindMember(offsetof(Record, q), int64_t(1) << 40), 0);
  EXPECT_EQ(list.FindMember(offsetof(Record, f), 0.5f), 2);
  EXPECT_EQ(list.FindMember(offsetof(Record, d), 2.25, -3), 0);
  // The 3 is the number of characters to compare, not a start index: a search from 3 would miss b
  // at index 2.
  EXPECT_EQ(list.FindMember(offsetof(Record, sz), "xyz", 3), 2);
  EXPECT_EQ(list.FindMember(offsetof(Record, n), int32_t(99)), -1);
  EXPECT_EQ(list.FindMember(offsetof(Record, n), int32_t(-5), 4), -1); // start past the end
}

TEST(DataList, CompareAndReorder) {
  ADataList list = Make({1, 2, 3});
  EXPECT_TRUE(list == Make({1, 2, 3}));
  EXPECT_TRUE(list != Make({1, 2}));
  EXPECT_TRUE(list != Make({1, 3, 2}));

  EXPECT_FALSE(list.Swap(0, 3));
  EXPECT_TRUE(list.Swap(0, 2));
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{3, 2, 1}));
  list.Insert(Item(4));
  list.Reverse();
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{4, 1, 2, 3}));

  int nSeen = 0;
  EXPECT_FALSE(list.ForEach(
      [](void* pItem, void* pSeen) {
        ++*static_cast<int*>(pSeen);
        return pItem != Item(2);
      },
      &nSeen));
  // The callback returns false at the item 2, third in {4, 1, 2, 3}, so the walk ends there and 3
  // is not visited.
  EXPECT_EQ(nSeen, 3);
}

TEST(DataList, SortIsStable) {
  // Items point at strings; the order looks only at the first letter.
  auto byFirstLetter = [](const void* p1, const void* p2, void* pCalls) {
    ++*static_cast<int*>(pCalls);
    return static_cast<const char*>(p1)[0] - static_cast<const char*>(p2)[0];
  };
  const char* aTexts[] = {"c1", "a1", "b1", "a2", "c2", "b2", "a3"};
  ADataList list;
  for (const char* psz : aTexts) {
    list.Insert(const_cast<char*>(psz));
  }
  int nCalls = 0;
  // The digits number equal letters in their order of insertion, so a1 a2 a3 in the result shows
  // that ties kept their order.
  list.Sort(byFirstLetter, &nCalls);
  std::string sorted;
  for (int i = 0; i < list.Count(); i++) {
    sorted += static_cast<const char*>(list[(unsigned)i]);
    sorted += ' ';
  }
  EXPECT_EQ(sorted, "a1 a2 a3 b1 b2 c1 c2 ");

  ADataList numbers = Make({3, 1, 2});
  numbers.Sort(
      [](const void* p1, const void* p2, void*) {
        return (int)(reinterpret_cast<intptr_t>(p1) - reinterpret_cast<intptr_t>(p2));
      },
      nullptr);
  EXPECT_EQ(Items(numbers), (std::vector<intptr_t>{1, 2, 3}));

  // A comparison that is no order at all still lets the sort end.
  ADataList chaos = Make({1, 2, 3, 4});
  // Each item claims to come after the other, so the resulting order means nothing and only the
  // count is checked.
  chaos.Sort([](const void*, const void*, void*) { return 1; }, nullptr);
  EXPECT_EQ(chaos.Count(), 4);
}
