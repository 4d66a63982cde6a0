#pragma once
// Intrusive doubly linked lists: nodes carry their own links (AListNode), a
// list (AList) keeps the ends and the count of one chain of them, and
// AListListNode is a node that holds a whole list.
//
// A chain is any run of nodes linked through pPrev and pNext; a node belongs
// to at most one chain, and a node in no chain has both links null. A node
// knows nothing of the list that holds it: a member of a list must be removed
// or deleted through that list, and a node handed to one of the list's adding
// operations must not be a member of any list.

#include <cstdint>

#include "lib/NodeType.h"

class AListNode;

// Negative when pNode sorts before pOther.
typedef int (*ListCompareFn)(const AListNode* pNode, const AListNode* pOther, void* pContext);
// 0 when pNode matches pKey.
typedef int (*ListMatchFn)(const AListNode* pNode, const void* pKey, void* pContext);
// Answers whether a walk goes on past pNode.
typedef bool (*ListTestFn)(const AListNode* pNode, void* pContext);

class AListNode : public ANodeType {
public:
  AListNode() = default;
  // A copy is a new node in no chain; assignment keeps the node's own links.
  AListNode(const AListNode&) : ANodeType() {}
  AListNode& operator=(const AListNode&) { return *this; }
  // Unlinks the node, joining its neighbours.
  ~AListNode() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || ANodeType::IsType(nId); }

  // A new copy of the node in no chain, or null when the class can't be copied
  // (the base can't).
  virtual AListNode* Duplicate() const { return nullptr; }

  // Clears the node's links and inserts it by Compare into pNear's chain: the
  // search starts at pNear and the node lands after every node that does not
  // sort after it. Answers the head of the chain afterwards (the node itself
  // when it became the head or when pNear is null, else pHead).
  virtual AListNode* InsertSorted(AListNode* pHead, AListNode* pNear);
  virtual AListNode* InsertSortedBy(AListNode* pHead, AListNode* pNear, ListCompareFn pCompare,
                                    void* pContext);

  // Unlinks the node from its chain; both its links become null.
  virtual void Detach();
  // Links the (detached) node between pNode1 and pNode2, either of which may
  // be null; they must be neighbours (a consistency check).
  virtual void Attach(AListNode* pNode1, AListNode* pNode2);

  // Negative when pNode sorts before pOther; the base answers 0, so sorted
  // insertion appends.
  virtual int Compare(const AListNode* pNode, const AListNode* pOther) const;

  // The node n places after pNode (n > 0), before it (n < 0), or pNode itself
  // (n = 0); null when the chain ends first or pNode is null. StepBack walks
  // the other way.
  static AListNode* Step(AListNode* pNode, int n);
  static AListNode* StepBack(AListNode* pNode, int n);
  // First and last node of pNode's chain; null for null.
  static AListNode* GetHead(AListNode* pNode);
  static AListNode* GetTail(AListNode* pNode);

  // Detaches the node; answers the head of what remains of its chain, or null.
  AListNode* Unlink();
  // Detach and link directly before (after) pOther when given; answer the head
  // of the chain that now holds the node.
  AListNode* MoveBefore(AListNode* pOther);
  AListNode* MoveAfter(AListNode* pOther);
  // Detach and, when pOther is given, insert by order into its chain starting
  // the search at pOther; answers the new head (the node itself without pOther).
  AListNode* MoveSorted(AListNode* pOther);
  AListNode* MoveSortedBy(AListNode* pOther, ListCompareFn pCompare, void* pContext);
  // Deletes every other node of the chain; the node stays, alone.
  void DeleteOthers();

  // Re-sorts pNode's whole chain (stable); answers the new head, null for null.
  static AListNode* SortChain(AListNode* pNode);
  static AListNode* SortChainBy(AListNode* pNode, ListCompareFn pCompare, void* pContext);

  // From pNode forward, the first node for which pTest answers false; null
  // when every node passed.
  static AListNode* WalkWhile(AListNode* pNode, ListTestFn pTest, void* pContext);

  // Nodes from this one to the tail, or of the whole chain with bFromHead.
  uint32_t Count(bool bFromHead) const;

  static const int32_t nTypeId;

  AListNode* pPrev{nullptr};
  AListNode* pNext{nullptr};
};

// One chain of nodes with its ends and count. An owning list (the default)
// deletes its nodes when it is destroyed and when it is given new content;
// a list whose flag is clear leaves them alone.
class AList {
public:
  AList() = default;
  // Deep copy through the nodes' Duplicate (see Assign).
  AList(const AList& other);
  AList& operator=(const AList& other);
  virtual ~AList();

  // Inserts by the node's Compare, searching from the last node backwards;
  // equal keys go after existing ones, so with the default Compare this
  // appends. A null node is ignored.
  virtual void Add(AListNode* pNode);
  virtual void AddSorted(AListNode* pNode, ListCompareFn pCompare, void* pContext);
  // False and no change when pRef is not a member (see IsMember: a null pRef
  // is a member of an empty list only, and the node becomes its only member).
  virtual bool InsertBefore(AListNode* pNode, AListNode* pRef);
  virtual bool InsertAfter(AListNode* pNode, AListNode* pRef);
  // Puts pNode in pOld's place; pOld is unlinked, not deleted. False when pOld
  // is not a member or is null.
  virtual bool Replace(AListNode* pNode, AListNode* pOld);
  // Unlinks a member (Delete also deletes it); false for a non-member or null.
  virtual bool Remove(AListNode* pNode);
  virtual bool Delete(AListNode* pNode);
  // Unlink every node (Delete: and delete it); the list is empty.
  virtual void RemoveAll();
  virtual void DeleteAll();
  // Link at the end (the front); a null node is ignored.
  virtual void Append(AListNode* pNode);
  virtual void Prepend(AListNode* pNode);
  // Unlink and answer the first (last) node; null when empty.
  virtual AListNode* RemoveFirst();
  virtual AListNode* RemoveLast();
  // The node nIndex places after the first; null when out of range.
  virtual AListNode* GetAt(int nIndex) const;
  // Position from 0, or -1 for null or a non-member.
  virtual int IndexOf(const AListNode* pNode) const;
  // True when pNode's chain starts at this list's first node; null is a member
  // exactly when the list is empty.
  virtual bool IsMember(const AListNode* pNode) const;
  virtual AListNode* GetFirst() const { return pFirst; }
  virtual AListNode* GetLast() const { return pLast; }
  // As IsMember, but false for null and for an empty list.
  virtual bool Contains(const AListNode* pNode) const;
  // The first node, from the first forward (bForward) or from the last
  // backward, for which pMatch answers 0; null when none.
  virtual AListNode* Find(const void* pKey, bool bForward, ListMatchFn pMatch,
                          void* pContext) const;
  // Stable sort by the nodes' own Compare (by pCompare).
  virtual void Sort();
  virtual void SortBy(ListCompareFn pCompare, void* pContext);
  // Appends a duplicate of every node to pTarget (a new owning list when null)
  // and answers it. When a node can't be duplicated the answer is null: a list
  // made here is deleted, a caller's pTarget is emptied (the duplicates made
  // so far deleted, its earlier nodes removed or deleted as its flag says) but
  // stays the caller's.
  virtual AList* Copy(AList* pTarget) const;
  // Called at the end of every operation that changes the list.
  virtual void OnChange() {}

  // Empties this list (deleting its nodes when it owns them) and fills it
  // with duplicates of other's nodes, skipping nodes that can't be
  // duplicated. Takes other's owns-nodes flag, except that a list always owns
  // the duplicates it made, since nothing else knows them.
  void Assign(const AList& other);

  // While the count exceeds nMax, deletes the first node (the last with
  // bFromEnd), whatever the owns-nodes flag says. Answers how many it deleted.
  uint32_t LimitCount(uint32_t nMax, bool bFromEnd);

  // Stable sort of pStart and the nodes after it (those before it are left
  // out); answers the new head.
  static AListNode* SortNodes(AListNode* pStart);
  static AListNode* SortNodesBy(AListNode* pStart, ListCompareFn pCompare, void* pContext);

  uint32_t GetCount() const { return nCount; }
  bool OwnsNodes() const { return bOwnsNodes; }
  void SetOwnsNodes(bool bOwns) { bOwnsNodes = bOwns; }

private:
  void AddNode(AListNode* pNode, ListCompareFn pCompare, void* pContext);
  // Link a detached node before (after) pRef, or make it the only node when
  // pRef is null, and count it; OnChange is the caller's.
  void LinkBefore(AListNode* pNode, AListNode* pRef);
  void LinkAfter(AListNode* pNode, AListNode* pRef);
  // Unlinks a member, keeping the ends and the count right; OnChange is the
  // caller's.
  void Unlink(AListNode* pNode);
  void Reset();

  AListNode* pFirst{nullptr};
  AListNode* pLast{nullptr};
  uint32_t nCount{0};
  bool bOwnsNodes{true};
};

// A node that holds a whole list (constructed empty and owning). Copies are
// deep (AList::Assign).
class AListListNode : public AListNode {
public:
  AListListNode() = default;
  AListListNode(const AListListNode& other) : AListNode(), List(other.List) {}
  AListListNode& operator=(const AListListNode& other);
  // The list goes first (deleting its nodes when it owns them), then the node
  // is unlinked.
  ~AListListNode() override = default;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }
  AListNode* Duplicate() const override;

  static const int32_t nTypeId;

  AList List;
};
