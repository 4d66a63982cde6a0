/*
 * Implements doubly linked chains and a list object that keeps a chain's first node, last node and
 * count. The node methods work on bare links and mostly return the head, because a chain can
 * change its head without any list knowing. The list methods relink through Attach and Detach and
 * bring pFirst, pLast and nCount into line. Sorted insertion and sorting share one template.
 * Membership is decided by walking back to the head and comparing it with pFirst, so pFirst must
 * stay the real head. LinkBefore, LinkAfter, AList::Unlink and Reset leave the OnChange call to
 * their callers.
 */
#include "lib/ListNode.h"

#include <cstddef>

#include "lib/misc.h"

const int32_t AListNode::nTypeId = NewTypeId("AListNode");
const int32_t AListListNode::nTypeId = NewTypeId("AListListNode");

namespace {

const AListNode* HeadOf(const AListNode* pNode) {
  if (pNode == nullptr) {
    return nullptr;
  }
  while (pNode->pPrev != nullptr) {
    pNode = pNode->pPrev;
  }
  return pNode;
}

// Sorted insertion shared by InsertSorted and InsertSortedBy; compare(a, b)
// is negative when a sorts before b.
template <class Compare>
AListNode* InsertByOrder(AListNode* pNode, AListNode* pHead, AListNode* pNear, Compare compare) {
  // The links are cleared without telling the old neighbours, so a node that is still linked must
  // be detached first, as AddNode, MoveSorted and SortNodesBy do.
  pNode->pPrev = nullptr;
  pNode->pNext = nullptr;
  if (pNear == nullptr) {
    return pNode;
  }
  // Walk back while the node sorts before p, then forward past every node it
  // does not sort before, so equal keys keep their order of insertion and a
  // node that sorts last costs one comparison from the tail.
  AListNode* p = pNear;
  AListNode* q = pNear->pNext;
  // Adding a second 3 to 1, 3, 5 from the tail: the walk passes 5 and stops at the first 3,
  // leaving p on that 3 and q on 5, and the node goes between them.
  while (p != nullptr && compare(pNode, p) < 0) {
    q = p;
    p = p->pPrev;
  }
  while (q != nullptr && compare(pNode, q) >= 0) {
    p = q;
    q = q->pNext;
  }
  pNode->Attach(p, q);
  // A null p means nothing precedes the node, so it is the new head; otherwise the old head
  // stands.
  return p == nullptr ? pNode : pHead;
}

} // namespace

// ---------------------------------------------------------------------------
// AListNode

AListNode::~AListNode() {
  Detach();
}

AListNode* AListNode::InsertSorted(AListNode* pHead, AListNode* pNear) {
  // The node being inserted is the one whose Compare is called, not the one already in the chain.
  return InsertByOrder(this, pHead, pNear,
                       [](AListNode* a, AListNode* b) { return a->Compare(a, b); });
}

AListNode* AListNode::InsertSortedBy(AListNode* pHead, AListNode* pNear, ListCompareFn pCompare,
                                     void* pContext) {
  if (pCompare == nullptr) {
    return InsertSorted(pHead, pNear);
  }
  return InsertByOrder(this, pHead, pNear, [pCompare, pContext](AListNode* a, AListNode* b) {
    return pCompare(a, b, pContext);
  });
}

// Joins the two neighbours to each other. Clearing both links makes a second call harmless. An
// AList holding the node is not told, so its pFirst, pLast and nCount must be corrected by the
// list's own methods.
void AListNode::Detach() {
  if (pPrev != nullptr) {
    pPrev->pNext = pNext;
  }
  if (pNext != nullptr) {
    pNext->pPrev = pPrev;
  }
  pPrev = nullptr;
  pNext = nullptr;
}

void AListNode::Attach(AListNode* pNode1, AListNode* pNode2) {
  // Both nodes must be direct neighbours beforehand, with null standing for the end of the chain.
  // This node's old links are overwritten, so it has to be detached by now.
  QM_ASSERT((pNode1 == NULL) || (pNode1->pNext == pNode2));
  QM_ASSERT((pNode2 == NULL) || (pNode2->pPrev == pNode1));
  pPrev = pNode1;
  pNext = pNode2;
  if (pNode1 != nullptr) {
    pNode1->pNext = this;
  }
  if (pNode2 != nullptr) {
    pNode2->pPrev = this;
  }
}

int AListNode::Compare(const AListNode* /*pNode*/, const AListNode* /*pOther*/) const {
  // With all nodes equal, sorted insertion passes every node ahead and puts the new one at the
  // end, and a sort keeps the present order.
  return 0;
}

AListNode* AListNode::Step(AListNode* pNode, int n) {
  // The sign of n picks which loop runs; stepping off either end gives null.
  for (; n > 0 && pNode != nullptr; n--) {
    pNode = pNode->pNext;
  }
  for (; n < 0 && pNode != nullptr; n++) {
    pNode = pNode->pPrev;
  }
  return pNode;
}

AListNode* AListNode::StepBack(AListNode* pNode, int n) {
  for (; n > 0 && pNode != nullptr; n--) {
    pNode = pNode->pPrev;
  }
  for (; n < 0 && pNode != nullptr; n++) {
    pNode = pNode->pNext;
  }
  return pNode;
}

AListNode* AListNode::GetHead(AListNode* pNode) {
  return const_cast<AListNode*>(HeadOf(pNode));
}

AListNode* AListNode::GetTail(AListNode* pNode) {
  if (pNode == nullptr) {
    return nullptr;
  }
  while (pNode->pNext != nullptr) {
    pNode = pNode->pNext;
  }
  return pNode;
}

AListNode* AListNode::Unlink() {
  // A neighbour is picked while the links still exist, as Detach clears them. A node that was
  // alone leaves nothing behind, and the result is null.
  AListNode* pRest = pPrev != nullptr ? pPrev : pNext;
  Detach();
  return GetHead(pRest);
}

AListNode* AListNode::MoveBefore(AListNode* pOther) {
  // Moving a node next to itself would link it to itself: leave it in place.
  if (pOther == this) {
    return GetHead(this);
  }
  // Detaching comes before pOther's links are read. Moving B before C in A, B, C first makes A and
  // C neighbours, so Attach gets A and C; read earlier, pOther->pPrev would be B itself.
  Detach();
  if (pOther != nullptr) {
    Attach(pOther->pPrev, pOther);
  }
  return GetHead(this);
}

AListNode* AListNode::MoveAfter(AListNode* pOther) {
  if (pOther == this) {
    return GetHead(this);
  }
  Detach();
  if (pOther != nullptr) {
    Attach(pOther, pOther->pNext);
  }
  return GetHead(this);
}

AListNode* AListNode::MoveSorted(AListNode* pOther) {
  if (pOther == this) {
    return GetHead(this);
  }
  Detach();
  if (pOther == nullptr) {
    return this;
  }
  // The head is looked up after Detach, so it cannot be this node, even if this node led the same
  // chain.
  return InsertSorted(GetHead(pOther), pOther);
}

AListNode* AListNode::MoveSortedBy(AListNode* pOther, ListCompareFn pCompare, void* pContext) {
  if (pOther == this) {
    return GetHead(this);
  }
  Detach();
  if (pOther == nullptr) {
    return this;
  }
  return InsertSortedBy(GetHead(pOther), pOther, pCompare, pContext);
}

void AListNode::DeleteOthers() {
  // Each destructor unlinks its node, so the neighbours close up behind it.
  while (pPrev != nullptr) {
    delete pPrev;
  }
  while (pNext != nullptr) {
    delete pNext;
  }
}

AListNode* AListNode::SortChain(AListNode* pNode) {
  return AList::SortNodes(GetHead(pNode));
}

AListNode* AListNode::SortChainBy(AListNode* pNode, ListCompareFn pCompare, void* pContext) {
  return AList::SortNodesBy(GetHead(pNode), pCompare, pContext);
}

// Returns the first node that fails the test; null means that every node passed or that no test
// was given.
AListNode* AListNode::WalkWhile(AListNode* pNode, ListTestFn pTest, void* pContext) {
  if (pTest == nullptr) {
    return nullptr;
  }
  for (; pNode != nullptr; pNode = pNode->pNext) {
    if (!pTest(pNode, pContext)) {
      return pNode;
    }
  }
  return nullptr;
}

uint32_t AListNode::Count(bool bFromHead) const {
  uint32_t n = 0;
  for (const AListNode* p = bFromHead ? HeadOf(this) : this; p != nullptr; p = p->pNext) {
    n++;
  }
  return n;
}

// ---------------------------------------------------------------------------
// AList

AList::AList(const AList& other) {
  Assign(other);
}

AList& AList::operator=(const AList& other) {
  Assign(other);
  return *this;
}

AList::~AList() {
  // Nodes the list does not own are left untouched, still linked to one another.
  if (bOwnsNodes) {
    DeleteAll();
  }
}

// Only forgets the nodes; RemoveAll and DeleteAll unlink or delete them first.
void AList::Reset() {
  pFirst = nullptr;
  pLast = nullptr;
  nCount = 0;
}

void AList::AddNode(AListNode* pNode, ListCompareFn pCompare, void* pContext) {
  if (pNode == nullptr) {
    return;
  }
  pNode->Detach();
  if (pLast == nullptr) {
    pFirst = pNode;
  } else if (pCompare == nullptr) {
    pFirst = pNode->InsertSorted(pFirst, pLast);
  } else {
    pFirst = pNode->InsertSortedBy(pFirst, pLast, pCompare, pContext);
  }
  // The node may have landed anywhere, so the tail is found again from it; when it sorted last the
  // walk ends at once.
  pLast = AListNode::GetTail(pNode);
  nCount++;
  OnChange();
}

void AList::Add(AListNode* pNode) {
  AddNode(pNode, nullptr, nullptr);
}

void AList::AddSorted(AListNode* pNode, ListCompareFn pCompare, void* pContext) {
  AddNode(pNode, pCompare, pContext);
}

void AList::LinkBefore(AListNode* pNode, AListNode* pRef) {
  // A null pRef is valid only for an empty list, since both ends are overwritten. IsMember
  // enforces this for InsertBefore, and Prepend passes pFirst.
  if (pRef == nullptr) {
    pFirst = pNode;
    pLast = pNode;
  } else {
    pNode->Attach(pRef->pPrev, pRef);
    if (pRef == pFirst) {
      pFirst = pNode;
    }
  }
  nCount++;
}

void AList::LinkAfter(AListNode* pNode, AListNode* pRef) {
  if (pRef == nullptr) {
    pFirst = pNode;
    pLast = pNode;
  } else {
    pNode->Attach(pRef, pRef->pNext);
    if (pRef == pLast) {
      pLast = pNode;
    }
  }
  nCount++;
}

void AList::Unlink(AListNode* pNode) {
  // The ends move before Detach, which clears the links they are read from. For a sole node both
  // become null.
  if (pFirst == pNode) {
    pFirst = pNode->pNext;
  }
  if (pLast == pNode) {
    pLast = pNode->pPrev;
  }
  pNode->Detach();
  nCount--;
}

bool AList::InsertBefore(AListNode* pNode, AListNode* pRef) {
  // IsMember accepts a null pRef on an empty list, so a first node can be inserted this way.
  if (pNode == nullptr || pNode == pRef || !IsMember(pRef)) {
    return false;
  }
  pNode->Detach();
  LinkBefore(pNode, pRef);
  OnChange();
  return true;
}

bool AList::InsertAfter(AListNode* pNode, AListNode* pRef) {
  if (pNode == nullptr || pNode == pRef || !IsMember(pRef)) {
    return false;
  }
  pNode->Detach();
  LinkAfter(pNode, pRef);
  OnChange();
  return true;
}

bool AList::Replace(AListNode* pNode, AListNode* pOld) {
  if (pNode == nullptr || pOld == nullptr || !IsMember(pOld)) {
    return false;
  }
  if (pNode == pOld) {
    return true;
  }
  pNode->Detach();
  // The new node goes in right behind pOld, and detaching pOld then leaves it in that place. pOld
  // is not deleted.
  pNode->Attach(pOld, pOld->pNext);
  if (pFirst == pOld) {
    pFirst = pNode;
  }
  if (pLast == pOld) {
    pLast = pNode;
  }
  pOld->Detach();
  OnChange();
  return true;
}

bool AList::Remove(AListNode* pNode) {
  // The null test is needed because IsMember answers true for null on an empty list.
  if (pNode == nullptr || !IsMember(pNode)) {
    return false;
  }
  Unlink(pNode);
  OnChange();
  return true;
}

bool AList::Delete(AListNode* pNode) {
  // Deletes the node whatever bOwnsNodes says, but only after Remove has confirmed membership.
  if (!Remove(pNode)) {
    return false;
  }
  delete pNode;
  return true;
}

void AList::RemoveAll() {
  AListNode* p = pFirst;
  while (p != nullptr) {
    AListNode* pNext = p->pNext;
    // Each node must end up alone: HeadOf would follow a leftover link and misjudge its membership
    // later.
    p->Detach();
    p = pNext;
  }
  Reset();
  OnChange();
}

void AList::DeleteAll() {
  while (pFirst != nullptr) {
    // The successor is saved first, as pFirst cannot be read once deleted.
    AListNode* pNext = pFirst->pNext;
    delete pFirst;
    pFirst = pNext;
  }
  Reset();
  OnChange();
}

void AList::Append(AListNode* pNode) {
  if (pNode == nullptr) {
    return;
  }
  pNode->Detach();
  LinkAfter(pNode, pLast);
  OnChange();
}

void AList::Prepend(AListNode* pNode) {
  if (pNode == nullptr) {
    return;
  }
  pNode->Detach();
  LinkBefore(pNode, pFirst);
  OnChange();
}

AListNode* AList::RemoveFirst() {
  AListNode* p = pFirst;
  if (p == nullptr) {
    return nullptr;
  }
  Unlink(p);
  OnChange();
  return p;
}

AListNode* AList::RemoveLast() {
  AListNode* p = pLast;
  if (p == nullptr) {
    return nullptr;
  }
  Unlink(p);
  OnChange();
  return p;
}

AListNode* AList::GetAt(int nIndex) const {
  if (nIndex < 0) {
    return nullptr;
  }
  return AListNode::Step(pFirst, nIndex);
}

int AList::IndexOf(const AListNode* pNode) const {
  // Foreign and null nodes are settled here, without scanning this list.
  if (!Contains(pNode)) {
    return -1;
  }
  int n = 0;
  for (const AListNode* p = pFirst; p != nullptr; p = p->pNext, n++) {
    if (p == pNode) {
      return n;
    }
  }
  return -1;
}

bool AList::IsMember(const AListNode* pNode) const {
  if (pNode == nullptr) {
    return pFirst == nullptr;
  }
  return HeadOf(pNode) == pFirst;
}

bool AList::Contains(const AListNode* pNode) const {
  return pNode != nullptr && pFirst != nullptr && IsMember(pNode);
}

AListNode* AList::Find(const void* pKey, bool bForward, ListMatchFn pMatch, void* pContext) const {
  if (pMatch == nullptr) {
    return nullptr;
  }
  for (AListNode* p = bForward ? pFirst : pLast; p != nullptr; p = bForward ? p->pNext : p->pPrev) {
    // Zero means a match, as with strcmp. Searching backwards therefore finds the last match.
    if (pMatch(p, pKey, pContext) == 0) {
      return p;
    }
  }
  return nullptr;
}

void AList::Sort() {
  if (pFirst == nullptr) {
    return;
  }
  pFirst = AListNode::SortChain(pFirst);
  // Sorting can change both ends, but not the count.
  pLast = AListNode::GetTail(pFirst);
  OnChange();
}

void AList::SortBy(ListCompareFn pCompare, void* pContext) {
  if (pFirst == nullptr) {
    return;
  }
  pFirst = AListNode::SortChainBy(pFirst, pCompare, pContext);
  pLast = AListNode::GetTail(pFirst);
  OnChange();
}

AList* AList::Copy(AList* pTarget) const {
  AList* pList = pTarget != nullptr ? pTarget : new AList;
  AListNode* pOldLast = pList->pLast;
  // Stop at the last node as it is now: copying a list into itself must not
  // copy the copies.
  const AListNode* pEnd = pLast;
  uint32_t nMade = 0;
  // Copying A, B into itself stops after B and gives A, B, A, B.
  for (const AListNode* p = pFirst; p != nullptr; p = p == pEnd ? nullptr : p->pNext) {
    AListNode* pCopy = p->Duplicate();
    if (pCopy == nullptr) {
      if (pTarget == nullptr) {
        delete pList;
        return nullptr;
      }
      // The caller's list stays the caller's: drop the copies made so far
      // (nothing else knows them), then empty it as its own flag says.
      while (pList->pLast != pOldLast) {
        AListNode* pPrev = pList->pLast->pPrev;
        delete pList->pLast;
        pList->pLast = pPrev;
      }
      if (pOldLast == nullptr) {
        pList->pFirst = nullptr;
      }
      // If the target held 2 nodes and the third copy fails, nCount goes from 4 back to 2 before
      // the list is emptied.
      pList->nCount -= nMade;
      if (pList->bOwnsNodes) {
        pList->DeleteAll();
      } else {
        pList->RemoveAll();
      }
      return nullptr;
    }
    // Copies are linked at the tail rather than through Add, so they keep the source order
    // whatever Compare says.
    pList->LinkAfter(pCopy, pList->pLast);
    nMade++;
  }
  pList->OnChange();
  return pList;
}

void AList::Assign(const AList& other) {
  // Emptying comes first, so assigning a list to itself would destroy the source.
  if (&other == this) {
    return;
  }
  if (bOwnsNodes) {
    DeleteAll();
  } else {
    RemoveAll();
  }
  // The flag is taken over only now, because the old nodes had to be released under the old one.
  bOwnsNodes = other.bOwnsNodes;
  for (const AListNode* p = other.pFirst; p != nullptr; p = p->pNext) {
    // A node that can't be copied is left out rather than added as null.
    AListNode* pCopy = p->Duplicate();
    if (pCopy == nullptr) {
      continue;
    }
    Add(pCopy);
    // The copies are new and known to nobody else, so this list must own
    // them even when the source only refers to its nodes.
    bOwnsNodes = true;
  }
}

// Deletes nodes even if the list does not own them. With 5 nodes and nMax 3, two go, and OnChange
// runs for each.
uint32_t AList::LimitCount(uint32_t nMax, bool bFromEnd) {
  uint32_t nDeleted = 0;
  while (nCount > nMax && pFirst != nullptr) {
    delete (bFromEnd ? RemoveLast() : RemoveFirst());
    nDeleted++;
  }
  return nDeleted;
}

AListNode* AList::SortNodes(AListNode* pStart) {
  return SortNodesBy(pStart, nullptr, nullptr);
}

AListNode* AList::SortNodesBy(AListNode* pStart, ListCompareFn pCompare, void* pContext) {
  AListNode* pHead = nullptr;
  AListNode* p = pStart;
  while (p != nullptr) {
    AListNode* pNext = p->pNext;
    p->Detach();
    // The search starts at the head and equal nodes go behind earlier ones, so the sort is stable.
    // Input already in order is the slow case: 4 ascending nodes take 0+1+2+3 = 6 comparisons.
    pHead = pCompare == nullptr ? p->InsertSorted(pHead, pHead)
                                : p->InsertSortedBy(pHead, pHead, pCompare, pContext);
    p = pNext;
  }
  return pHead;
}

// ---------------------------------------------------------------------------
// AListListNode

AListListNode& AListListNode::operator=(const AListListNode& other) {
  // Only the contents are assigned, so this node keeps its place in its own chain.
  List.Assign(other.List);
  return *this;
}

AListNode* AListListNode::Duplicate() const {
  return new AListListNode(*this);
}
