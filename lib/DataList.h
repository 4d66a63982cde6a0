#pragma once

#include <cstddef>
#include <cstdint>

// ADataList: a growable, ordered array of untyped pointers (or pointer-sized integers).
//
// Ownership: the list owns its slot array, never the items. When a destroy callback is set,
// the list hands every item it destroys (Clear, DestroyItems, the destructor, and the old
// items replaced by an assignment) to that callback together with the user data; the removing
// operations (Remove, RemoveAt, PopFront, PopBack, RemoveEach) never call it.
//
// Items are compared by pointer value only. Slots from Count() up to the capacity always hold
// null. When the slot array cannot be grown the list loses its items (without destroying
// them), becomes empty and the growing operation answers its failure value.
class ADataList {
public:
  typedef void (*DestroyFunc)(void* pItem, void* pContext);
  // Answers more than 0 when pItem1 (the earlier item) must come after pItem2.
  typedef int (*CompareFunc)(const void* pItem1, const void* pItem2, void* pContext);
  typedef bool (*TestFunc)(void* pItem, void* pContext);

  static constexpr int DefaultGrowthStep = 16;
  static constexpr int AppendIndex = 2147483647; // pass to Insert to append

  ADataList() = default;
  // The copy holds the same pointers and the same allow-duplicates flag but no destroy
  // callback: only the original may destroy the items.
  ADataList(const ADataList& src);
  virtual ~ADataList();

  // Shallow assignment: this list takes the source's pointers and allow-duplicates flag and
  // keeps its own destroy callback and user data, which it applies to the items it replaces.
  // Assigning a list to itself changes nothing.
  ADataList& operator=(const ADataList& src);
  void Assign(const ADataList& src);

  void SetDestructor(DestroyFunc pFunc, void* pContext = nullptr) {
    pDestructor = pFunc;
    pDestructorContext = pContext;
  }
  DestroyFunc GetDestructor() const { return pDestructor; }
  void* GetDestructorContext() const { return pDestructorContext; }
  // When false, the inserting operations refuse an item that is already present.
  void SetAllowDuplicates(bool bAllow) { bAllowDuplicates = bAllow; }
  bool AllowsDuplicates() const { return bAllowDuplicates; }

  int Count() const { return nCount; }
  bool IsEmpty() const { return nCount == 0; }
  int Capacity() const { return nCapacity; }
  // The item at index; null when the index is not below Count().
  void* operator[](unsigned nIndex) const {
    return nIndex < (unsigned)nCount ? pItems[nIndex] : nullptr;
  }
  void* First() const { return (*this)[0]; }
  void* Last() const { return nCount > 0 ? pItems[nCount - 1] : nullptr; }
  // The slot array (null until the first insertion); slots 0 to Count() - 1 hold the items.
  void* const* Items() const { return pItems; }

  // Destroys every item, frees the slot array and resets the growth step.
  void Clear();
  // Destroys every item and empties the list, keeping the slot array (its slots cleared).
  void DestroyItems();

  // Inserts at nIndex (below 0 counts as 0, at or beyond Count() appends) and answers the index
  // where the item now stands: its present index when duplicates are refused and it is already
  // there, -1 when the array cannot be grown.
  int Insert(void* pItem, int nIndex = AppendIndex);
  int Append(void* pItem) { return Insert(pItem, AppendIndex); }
  // Stores pItem in a slot without moving the others and answers the slot's index. With bGrow
  // an index at or beyond Count() extends the list to nIndex + 1 items (new slots null);
  // without it such an index replaces the last item. -1 when nothing could be stored (an empty
  // list without bGrow, or a failed growth).
  int Set(unsigned nIndex, void* pItem, bool bGrow = false);
  // Appends nBytes / sizeof(void*) pointers from pArray; answers the index of the first one
  // (its present index when refused as a duplicate), or -1 when a growth failed.
  int AppendArray(void* const* pArray, size_t nBytes);
  ADataList& operator+=(const ADataList& other);
  // As operator+=, answering false when a growth failed (the appending stops there).
  bool AppendAll(const ADataList& other);
  // Appends nCount integers, the i-th being (nStart + i) * nMultiplier / nDivisor computed in
  // 64 bits. Duplicates are not tested. False (nothing appended) when nCount is 0, nDivisor is
  // 0 or the array cannot be grown.
  bool AppendSeries(unsigned nCount, int32_t nStart, int32_t nMultiplier, int32_t nDivisor);

  // Removes the first occurrence and answers the index it had, or -1.
  int Remove(const void* pItem);
  // Removes and answers the item at nIndex; null when the index is not below Count().
  void* RemoveAt(unsigned nIndex);
  void* PopFront() { return RemoveAt(0); }
  void* PopBack() { return nCount > 0 ? RemoveAt((unsigned)(nCount - 1)) : nullptr; }
  // Removes, for every item of other, its first occurrence in this list.
  ADataList& RemoveEach(const ADataList& other);

  // Index of the first occurrence at or after nStart (below 0 counts as 0), or -1.
  int Find(const void* pItem, int nStart = 0) const;
  bool Contains(const void* pItem) const { return Find(pItem) >= 0; }

  // Index of the first item at or after nStart whose member at byte nOffset of the pointed-to
  // object equals the value, or -1. Null items never match.
  int FindMember(size_t nOffset, int8_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, uint8_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, int16_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, uint16_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, int32_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, uint32_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, int64_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, uint64_t nValue, int nStart = 0) const;
  int FindMember(size_t nOffset, float fValue, int nStart = 0) const;
  int FindMember(size_t nOffset, double dValue, int nStart = 0) const;
  // The member is the nBytes bytes at nOffset, compared byte for byte with pValue.
  int FindMember(size_t nOffset, const void* pValue, size_t nBytes, int nStart = 0) const;

  // Equal counts and equal pointers slot by slot.
  bool operator==(const ADataList& other) const;
  bool operator!=(const ADataList& other) const { return !(*this == other); }

  // Calls pTest for each item in order until it answers false; answers the last answer (true
  // for an empty list).
  bool ForEach(TestFunc pTest, void* pContext) const;

  // False when either index is not below Count(); else exchanges the two items.
  bool Swap(unsigned i, unsigned j);
  // Exchanges without testing the indices: the caller guarantees both are below Count().
  void Exchange(unsigned i, unsigned j);
  void Reverse();
  // Stable sort: items that compare 0 or less are never exchanged, so equal items keep their
  // order.
  void Sort(CompareFunc pCompare, void* pContext);

private:
  bool Grow(int nNeeded, int nStep);
  void DestroyAll() const;
  template <typename T> int FindMemberValue(size_t nOffset, T value, int nStart) const;

  DestroyFunc pDestructor{nullptr};
  void* pDestructorContext{nullptr};
  void** pItems{nullptr};
  int nCount{0};
  int nCapacity{0};
  int nGrowthStep{DefaultGrowthStep};
  bool bAllowDuplicates{true};
};
