#include "lib/DataList.h"

#include "lib/misc.h"

#include <cstdlib>
#include <cstring>

ADataList::ADataList(const ADataList& src) {
  Assign(src);
  // Both lists now hold the same pointers; leaving the copy without a destroy callback means
  // only the original can destroy them.
  pDestructor = nullptr;
  pDestructorContext = nullptr;
}

ADataList::~ADataList() {
  Clear();
}

ADataList& ADataList::operator=(const ADataList& src) {
  Assign(src);
  return *this;
}

void ADataList::Assign(const ADataList& src) {
  if (&src == this) {
    return;
  }
  if (src.nCount == 0) {
    Clear();
  } else if (src.nCount == nCount) {
    DestroyAll();
    memcpy(pItems, src.pItems, sizeof(void*) * (size_t)nCount);
  } else {
    Clear();
    if (Grow(src.nCount + 2, nGrowthStep)) {
      memcpy(pItems, src.pItems, sizeof(void*) * (size_t)src.nCount);
      nCount = src.nCount;
    }
  }
  bAllowDuplicates = src.bAllowDuplicates;
}

void ADataList::DestroyAll() const {
  if (pDestructor == nullptr) {
    return;
  }
  for (int i = 0; i < nCount; i++) {
    pDestructor(pItems[i], pDestructorContext);
  }
}

void ADataList::Clear() {
  if (pItems == nullptr) {
    return;
  }
  DestroyAll();
  free(pItems);
  pItems = nullptr;
  nCount = 0;
  nCapacity = 0;
  nGrowthStep = DefaultGrowthStep;
}

void ADataList::DestroyItems() {
  DestroyAll();
  // Clear the slots too: a later growing Set must find null there, not destroyed pointers.
  if (pItems != nullptr) {
    memset(pItems, 0, sizeof(void*) * (size_t)nCount);
  }
  nCount = 0;
}

// Makes sure the array has more than nNeeded slots. On failure the growth routine has already
// freed the old array: the list is then empty.
bool ADataList::Grow(int nNeeded, int nStep) {
  void* pNew = GrowArray(pItems, nNeeded, nCapacity, sizeof(void*), nStep);
  if (pNew == nullptr) {
    pItems = nullptr;
    nCount = 0;
    nCapacity = 0;
    return false;
  }
  pItems = static_cast<void**>(pNew);
  return true;
}

int ADataList::Insert(void* pItem, int nIndex) {
  if (!bAllowDuplicates) {
    int nFound = Find(pItem);
    if (nFound >= 0) {
      return nFound;
    }
  }
  if (!Grow(nCount + 2, nGrowthStep)) {
    return -1;
  }
  if (nIndex < 0) {
    nIndex = 0;
  }
  if (nIndex < nCount) {
    memmove(pItems + nIndex + 1, pItems + nIndex, sizeof(void*) * (size_t)(nCount - nIndex));
  } else {
    nIndex = nCount;
  }
  pItems[nIndex] = pItem;
  nCount++;
  return nIndex;
}

int ADataList::Set(unsigned nIndex, void* pItem, bool bGrow) {
  if (nIndex < (unsigned)nCount) {
    pItems[nIndex] = pItem;
    return (int)nIndex;
  }
  if (!bGrow) {
    if (nCount == 0) {
      return -1;
    }
    pItems[nCount - 1] = pItem;
    return nCount - 1;
  }
  // The slot count must stay representable as an int.
  if (nIndex > (unsigned)(AppendIndex - 3 - nGrowthStep)) {
    return -1;
  }
  if (!Grow((int)nIndex + 3, nGrowthStep)) {
    return -1;
  }
  pItems[nIndex] = pItem;
  nCount = (int)nIndex + 1;
  return (int)nIndex;
}

int ADataList::AppendArray(void* const* pArray, size_t nBytes) {
  size_t n = nBytes / sizeof(void*);
  int nFirst = -1;
  for (size_t i = 0; i < n; i++) {
    int nAt = Insert(pArray[i], AppendIndex);
    if (nAt < 0) {
      return -1;
    }
    if (i == 0) {
      nFirst = nAt;
    }
  }
  return nFirst;
}

ADataList& ADataList::operator+=(const ADataList& other) {
  AppendAll(other);
  return *this;
}

bool ADataList::AppendAll(const ADataList& other) {
  // Appending a list to itself reads a snapshot of its items, not slots it is writing.
  if (&other == this) {
    ADataList copy(other);
    return AppendAll(copy);
  }
  for (int i = 0; i < other.nCount; i++) {
    if (Insert(other.pItems[i], AppendIndex) < 0) {
      return false;
    }
  }
  return true;
}

bool ADataList::AppendSeries(unsigned nAdd, int32_t nStart, int32_t nMultiplier, int32_t nDivisor) {
  if (nAdd == 0 || nDivisor == 0) {
    return false;
  }
  if (nAdd > (unsigned)(AppendIndex - 2 - DefaultGrowthStep - nCount)) {
    return false;
  }
  if (!Grow(nCount + (int)nAdd + 2, DefaultGrowthStep)) {
    return false;
  }
  for (unsigned i = 0; i < nAdd; i++) {
    int64_t nValue = ((int64_t)nStart + i) * nMultiplier / nDivisor;
    pItems[nCount++] = reinterpret_cast<void*>((intptr_t)nValue);
  }
  return true;
}

int ADataList::Remove(const void* pItem) {
  int nIndex = Find(pItem);
  if (nIndex >= 0) {
    RemoveAt((unsigned)nIndex);
  }
  return nIndex;
}

void* ADataList::RemoveAt(unsigned nIndex) {
  if (nIndex >= (unsigned)nCount) {
    return nullptr;
  }
  void* pItem = pItems[nIndex];
  memmove(pItems + nIndex, pItems + nIndex + 1, sizeof(void*) * (size_t)(nCount - 1 - (int)nIndex));
  pItems[--nCount] = nullptr;
  return pItem;
}

ADataList& ADataList::RemoveEach(const ADataList& other) {
  if (&other == this) {
    // Every item removes its own first occurrence: nothing is left.
    if (pItems != nullptr) {
      memset(pItems, 0, sizeof(void*) * (size_t)nCount);
    }
    nCount = 0;
    return *this;
  }
  for (int i = 0; i < other.nCount; i++) {
    Remove(other.pItems[i]);
  }
  return *this;
}

int ADataList::Find(const void* pItem, int nStart) const {
  for (int i = nStart < 0 ? 0 : nStart; i < nCount; i++) {
    if (pItems[i] == pItem) {
      return i;
    }
  }
  return -1;
}

// The member is read with memcpy: an offset into an object carries no alignment promise.
template <typename T> int ADataList::FindMemberValue(size_t nOffset, T value, int nStart) const {
  for (int i = nStart < 0 ? 0 : nStart; i < nCount; i++) {
    if (pItems[i] == nullptr) {
      continue;
    }
    T member;
    memcpy(&member, static_cast<const char*>(pItems[i]) + nOffset, sizeof(T));
    if (member == value) {
      return i;
    }
  }
  return -1;
}

int ADataList::FindMember(size_t nOffset, int8_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, uint8_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, int16_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, uint16_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, int32_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, uint32_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, int64_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, uint64_t nValue, int nStart) const {
  return FindMemberValue(nOffset, nValue, nStart);
}
int ADataList::FindMember(size_t nOffset, float fValue, int nStart) const {
  return FindMemberValue(nOffset, fValue, nStart);
}
int ADataList::FindMember(size_t nOffset, double dValue, int nStart) const {
  return FindMemberValue(nOffset, dValue, nStart);
}

int ADataList::FindMember(size_t nOffset, const void* pValue, size_t nBytes, int nStart) const {
  for (int i = nStart < 0 ? 0 : nStart; i < nCount; i++) {
    if (pItems[i] == nullptr) {
      continue;
    }
    if (memcmp(static_cast<const char*>(pItems[i]) + nOffset, pValue, nBytes) == 0) {
      return i;
    }
  }
  return -1;
}

bool ADataList::operator==(const ADataList& other) const {
  if (nCount != other.nCount) {
    return false;
  }
  for (int i = 0; i < nCount; i++) {
    if (pItems[i] != other.pItems[i]) {
      return false;
    }
  }
  return true;
}

bool ADataList::ForEach(TestFunc pTest, void* pContext) const {
  bool bResult = true;
  for (int i = 0; i < nCount && bResult; i++) {
    bResult = pTest(pItems[i], pContext);
  }
  return bResult;
}

bool ADataList::Swap(unsigned i, unsigned j) {
  if (i >= (unsigned)nCount || j >= (unsigned)nCount) {
    return false;
  }
  Exchange(i, j);
  return true;
}

void ADataList::Exchange(unsigned i, unsigned j) {
  void* pItem = pItems[i];
  pItems[i] = pItems[j];
  pItems[j] = pItem;
}

void ADataList::Reverse() {
  for (int i = 0, j = nCount - 1; i < j; i++, j--) {
    Exchange((unsigned)i, (unsigned)j);
  }
}

// Insertion by adjacent exchanges: each item moves toward the front while its predecessor
// compares above 0 with it. A pair that compares 0 or less is never exchanged, which keeps the
// sort stable, and every item moves at most its own index, so even a comparison that is not a
// consistent order cannot make the sort run for ever.
void ADataList::Sort(CompareFunc pCompare, void* pContext) {
  for (int i = 1; i < nCount; i++) {
    for (int j = i; j > 0 && pCompare(pItems[j - 1], pItems[j], pContext) > 0; j--) {
      Exchange((unsigned)(j - 1), (unsigned)j);
    }
  }
}
