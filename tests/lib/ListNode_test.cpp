/*
 * Exercises doubly linked nodes both inside a list and as free chains, and compares the results as
 * short strings of keys. The test node counts its live instances, and the fixture expects that
 * count to be back at 0 after each of its tests, so a leak or double delete shows up even where no
 * line checks for it. Turning a list into text also verifies its back links, ends and count.
 * Ownership runs through all of it: lists delete their nodes by default, removed nodes belong to
 * the caller, and free chains must be deleted by hand.
 */
#include "lib/ListNode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/strsup.h"

namespace {

// A node with a key that sorts by it, counts the live nodes (so that tests can
// see leaks and double deletes) and can refuse to be duplicated.
class KeyNode : public AListNode {
public:
  // nTag plays no part in comparisons. It tells nodes with equal keys apart, which is how the
  // tests see whether a sort is stable.
  explicit KeyNode(int nKey, int nTag = 0, bool bCopyable = true)
      : nKey(nKey), nTag(nTag), bCopyable(bCopyable) {
    nLive++;
  }
  // bCopyable is not carried over and takes its default, true. Duplicate comes here only from a
  // copyable node, so the copy agrees with its original.
  KeyNode(const KeyNode& other) : AListNode(other), nKey(other.nKey), nTag(other.nTag) { nLive++; }
  ~KeyNode() override { nLive--; }

  // Null is the answer of a node that can't be duplicated; Copy and Assign react to it in
  // different ways.
  AListNode* Duplicate() const override { return bCopyable ? new KeyNode(*this) : nullptr; }
  int Compare(const AListNode* pNode, const AListNode* pOther) const override {
    // Only the sign matters, and the keys used here are small enough that the difference can't
    // overflow.
    return static_cast<const KeyNode*>(pNode)->nKey - static_cast<const KeyNode*>(pOther)->nKey;
  }

  int nKey;
  int nTag;
  bool bCopyable{true};
  // Static, so it covers all KeyNode objects, including those on the stack; expected counts have
  // to include them.
  static int nLive;
};

int KeyNode::nLive = 0;

// A list that counts its change notifications.
class CountingList : public AList {
public:
  void OnChange() override { nChanges++; }
  int nChanges{0};
};

// "key" or "key.tag" for each node from the first, checking the back links
// and the list's ends and count on the way.
std::string Keys(const AList& list) {
  // The nodes are cast without a type check, so the list must hold nothing but KeyNode objects. A
  // key 5 with tag 4 becomes "5.4", and a tag of 0 is left out.
  std::string s;
  const AListNode* pPrev = nullptr;
  uint32_t n = 0;
  for (AListNode* p = list.GetFirst(); p != nullptr; p = p->pNext) {
    EXPECT_EQ(p->pPrev, pPrev) << "broken back link";
    const KeyNode* k = static_cast<const KeyNode*>(p);
    if (!s.empty()) {
      s += ' ';
    }
    s += std::to_string(k->nKey);
    if (k->nTag != 0) {
      s += '.' + std::to_string(k->nTag);
    }
    pPrev = p;
    n++;
  }
  // For an empty list pPrev is still null, so GetLast must be null too.
  EXPECT_EQ(list.GetLast(), pPrev) << "last is not the tail";
  EXPECT_EQ(list.GetCount(), n) << "count is off";
  return s;
}

std::string ChainKeys(AListNode* pHead) {
  // Unlike Keys this has no list to check against. It starts at the node it is given, so nodes
  // before pHead go unnoticed, and a null head gives an empty string.
  std::string s;
  for (AListNode* p = pHead; p != nullptr; p = p->pNext) {
    if (p->pNext != nullptr) {
      EXPECT_EQ(p->pNext->pPrev, p);
    }
    s += (s.empty() ? "" : " ") + std::to_string(static_cast<KeyNode*>(p)->nKey);
  }
  return s;
}

// A free chain of nodes with the given keys; answers its head.
AListNode* MakeChain(std::vector<KeyNode*>& nodes, std::initializer_list<int> keys) {
  AListNode* pLast = nullptr;
  for (int nKey : keys) {
    KeyNode* p = new KeyNode(nKey);
    // Links the node behind the last one; for the first node both neighbours are null and it stays
    // alone.
    p->Attach(pLast, nullptr);
    nodes.push_back(p);
    pLast = p;
  }
  // nodes must come in empty, because its first element is taken as the head. It keeps the
  // creation order, so tests can still reach a node by index after the chain has been rearranged.
  return nodes.empty() ? nullptr : nodes.front();
}

class ListTest : public ::testing::Test {
protected:
  void SetUp() override { KeyNode::nLive = 0; }
  // Runs after the test body has returned, so its local nodes and lists are already destroyed and
  // the count must be 0.
  void TearDown() override { EXPECT_EQ(KeyNode::nLive, 0) << "nodes leaked or deleted twice"; }
};

} // namespace

TEST_F(ListTest, AddSortsStablyAndAppendsInOrder) {
  AList list;
  // The tags number the insertions, giving 5.1 1.2 3.3 5.4 1.5 9.6 3.7; among equal keys the lower
  // tag must come first.
  int aKeys[] = {5, 1, 3, 5, 1, 9, 3};
  int nTag = 1;
  for (int n : aKeys) {
    list.Add(new KeyNode(n, nTag++));
  }
  // Equal keys keep the order in which they were added.
  EXPECT_EQ(Keys(list), "1.2 1.5 3.3 3.7 5.1 5.4 9.6");

  // The base comparison answers 0, so plain nodes are appended.
  AList plain;
  AListNode a, b, c;
  plain.Add(&a);
  plain.Add(&b);
  plain.Add(&c);
  EXPECT_EQ(plain.GetFirst(), &a);
  EXPECT_EQ(a.pNext, &b);
  EXPECT_EQ(plain.GetLast(), &c);
  // The nodes are on the stack and the list owns its nodes by default, so they have to leave it
  // without being deleted.
  plain.RemoveAll();
}

TEST_F(ListTest, AddSortedUsesTheCallersOrder) {
  AList list;
  auto descending = [](const AListNode* p, const AListNode* q, void* pContext) {
    ++*static_cast<int*>(pContext);
    // The operands are swapped, which reverses the order: for p = 2 and q = 7 the result is 5, so
    // 2 belongs after 7.
    return static_cast<const KeyNode*>(q)->nKey - static_cast<const KeyNode*>(p)->nKey;
  };
  int nCalls = 0;
  for (int n : {2, 7, 4, 9}) {
    list.AddSorted(new KeyNode(n), descending, &nCalls);
  }
  EXPECT_EQ(Keys(list), "9 7 4 2");
  // Shows that the context pointer reaches the comparison.
  EXPECT_GT(nCalls, 0);
}

TEST_F(ListTest, AppendPrependAndRemoveEnds) {
  CountingList list;
  EXPECT_EQ(list.RemoveFirst(), nullptr);
  EXPECT_EQ(list.RemoveLast(), nullptr);
  EXPECT_EQ(list.nChanges, 0) << "nothing removed, nothing changed";

  list.Append(new KeyNode(2));
  list.Prepend(new KeyNode(1));
  list.Append(new KeyNode(3));
  EXPECT_EQ(Keys(list), "1 2 3");
  EXPECT_EQ(list.nChanges, 3);

  AListNode* pFirst = list.RemoveFirst();
  AListNode* pLast = list.RemoveLast();
  EXPECT_EQ(static_cast<KeyNode*>(pFirst)->nKey, 1);
  EXPECT_EQ(static_cast<KeyNode*>(pLast)->nKey, 3);
  // A removed node must come back without links into the list it left.
  EXPECT_EQ(pFirst->pNext, nullptr);
  EXPECT_EQ(pLast->pPrev, nullptr);
  EXPECT_EQ(Keys(list), "2");
  // Removing hands the node to the caller, who has to delete it or the fixture reports a leak.
  delete pFirst;
  delete pLast;
  delete list.RemoveLast();
  EXPECT_EQ(Keys(list), "");
  // Taking the only node must clear both ends of the list; Keys has already checked the last one.
  EXPECT_EQ(list.GetFirst(), nullptr);
}

TEST_F(ListTest, InsertBeforeAndAfterAReference) {
  AList list;
  KeyNode* p2 = new KeyNode(2);
  // A null reference stands for the empty list's only place.
  EXPECT_TRUE(list.InsertBefore(p2, nullptr));
  EXPECT_TRUE(list.InsertBefore(new KeyNode(1), p2));
  EXPECT_TRUE(list.InsertAfter(new KeyNode(4), p2));
  // 4 already follows 2, so 3 has to be linked between them and not at the tail.
  EXPECT_TRUE(list.InsertAfter(new KeyNode(3), p2));
  EXPECT_EQ(Keys(list), "1 2 3 4");

  // On a non-empty list a null or foreign reference is refused, nothing changes.
  KeyNode stray(9), other(8);
  // A refused node stays with the caller. These are stack objects, so a list that took them in
  // would later delete memory it must not.
  EXPECT_FALSE(list.InsertBefore(&stray, nullptr));
  EXPECT_FALSE(list.InsertAfter(&stray, &other));
  EXPECT_EQ(Keys(list), "1 2 3 4");

  AList empty;
  EXPECT_TRUE(empty.InsertAfter(new KeyNode(5), nullptr));
  EXPECT_EQ(Keys(empty), "5");
}

TEST_F(ListTest, ReplaceKeepsTheCountAndHandsBackTheOldNode) {
  struct Case {
    const char* pszName;
    int nOldIndex;
    const char* pszWant;
  } const aCases[] = {
      {"first", 0, "7 2 3"},
      {"middle", 1, "1 7 3"},
      {"last", 2, "1 2 7"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AList list;
    for (int n : {1, 2, 3}) {
      list.Append(new KeyNode(n));
    }
    // The position decides what has to be updated: replacing index 0 or 2 also changes the list's
    // first or last pointer, the middle one only its neighbours.
    AListNode* pOld = list.GetAt(c.nOldIndex);
    ASSERT_TRUE(list.Replace(new KeyNode(7), pOld));
    EXPECT_EQ(Keys(list), c.pszWant);
    EXPECT_EQ(pOld->pPrev, nullptr);
    EXPECT_EQ(pOld->pNext, nullptr);
    // The old node is free to join another list.
    AList other;
    // other owns its nodes, so it also deletes pOld at the end of the pass.
    other.Add(pOld);
    EXPECT_EQ(other.GetCount(), 1u);
  }

  AList list;
  list.Append(new KeyNode(1));
  KeyNode stray(5), fresh(6);
  EXPECT_FALSE(list.Replace(&fresh, &stray));
  EXPECT_FALSE(list.Replace(&fresh, nullptr));
  EXPECT_EQ(Keys(list), "1");
}

TEST_F(ListTest, RemoveAndDeleteOnlyMembers) {
  CountingList list;
  for (int n : {1, 2, 3}) {
    list.Append(new KeyNode(n));
  }
  KeyNode stray(5);
  // The three appends have already notified, so the refused calls are measured against this value.
  int nChanges = list.nChanges;
  EXPECT_FALSE(list.Remove(&stray));
  // Delete must check membership before deleting, as stray is on the stack.
  EXPECT_FALSE(list.Delete(&stray));
  EXPECT_FALSE(list.Remove(nullptr));
  EXPECT_EQ(list.nChanges, nChanges);

  AListNode* p2 = list.GetAt(1);
  EXPECT_TRUE(list.Remove(p2));
  EXPECT_EQ(Keys(list), "1 3");
  // Remove only unlinks, so the node is deleted here; Delete below does both.
  delete p2;
  EXPECT_TRUE(list.Delete(list.GetLast()));
  EXPECT_TRUE(list.Delete(list.GetFirst()));
  EXPECT_EQ(Keys(list), "");

  AList empty;
  // A null reference is accepted when inserting into an empty list, but there is no node to
  // remove, delete or replace.
  EXPECT_FALSE(empty.Remove(nullptr));
  EXPECT_FALSE(empty.Delete(nullptr));
  EXPECT_FALSE(empty.Replace(&stray, nullptr));
}

TEST_F(ListTest, MembershipAndPositions) {
  AList empty;
  // IsMember accepts null for an empty list, in line with the null reference that the insert
  // methods take there. Contains and IndexOf treat null as not found.
  EXPECT_TRUE(empty.IsMember(nullptr));
  EXPECT_FALSE(empty.Contains(nullptr));
  EXPECT_EQ(empty.IndexOf(nullptr), -1);
  EXPECT_EQ(empty.GetAt(0), nullptr);

  AList list;
  for (int n : {10, 20, 30}) {
    list.Append(new KeyNode(n));
  }
  KeyNode stray(5);
  EXPECT_FALSE(list.IsMember(nullptr));
  EXPECT_FALSE(list.IsMember(&stray));
  EXPECT_FALSE(list.Contains(nullptr));
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.IndexOf(&stray), -1);

  struct Case {
    int nIndex;
    // 0 can stand for null because the keys in the list are 10, 20 and 30.
    int nWantKey; // 0: null
  } const aCases[] = {{-1, 0}, {0, 10}, {1, 20}, {2, 30}, {3, 0}, {1000, 0}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nIndex);
    AListNode* p = list.GetAt(c.nIndex);
    if (c.nWantKey == 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<KeyNode*>(p)->nKey, c.nWantKey);
    EXPECT_TRUE(list.Contains(p));
    EXPECT_EQ(list.IndexOf(p), c.nIndex);
  }
}

TEST_F(ListTest, FindSearchesEitherWay) {
  AList list;
  for (int i = 0; i < 4; i++) {
    list.Append(new KeyNode(i % 2, i + 1)); // keys 0 1 0 1, tags 1..4
  }
  // Follows the convention of comparisons: 0 means a match. The key arrives as an untyped pointer
  // and must point to an int.
  auto match = [](const AListNode* p, const void* pKey, void*) {
    return static_cast<const KeyNode*>(p)->nKey == *static_cast<const int*>(pKey) ? 0 : 1;
  };
  int nOne = 1, nNine = 9;
  // Key 1 has tags 2 and 4, so the tag tells which end the search started from.
  EXPECT_EQ(static_cast<KeyNode*>(list.Find(&nOne, true, match, nullptr))->nTag, 2);
  EXPECT_EQ(static_cast<KeyNode*>(list.Find(&nOne, false, match, nullptr))->nTag, 4);
  EXPECT_EQ(list.Find(&nNine, true, match, nullptr), nullptr);
}

TEST_F(ListTest, SortIsStable) {
  CountingList list;
  int nTag = 1;
  for (int n : {3, 1, 2, 1, 3}) {
    list.Append(new KeyNode(n, nTag++));
  }
  list.Sort();
  EXPECT_EQ(Keys(list), "1.2 1.4 2.3 3.1 3.5");
  auto descending = [](const AListNode* p, const AListNode* q, void*) {
    return static_cast<const KeyNode*>(q)->nKey - static_cast<const KeyNode*>(p)->nKey;
  };
  // Reversing the order must not reverse equal keys: 3.1 stays before 3.5 and 1.2 before 1.4.
  list.SortBy(descending, nullptr);
  EXPECT_EQ(Keys(list), "3.1 3.5 2.3 1.2 1.4");

  CountingList empty;
  empty.Sort();
  // There is nothing to reorder in an empty list, so no change is reported.
  EXPECT_EQ(empty.nChanges, 0);
}

TEST_F(ListTest, LimitCountDeletesFromEitherEnd) {
  struct Case {
    int nNodes;
    uint32_t nMax;
    // False deletes from the front and keeps the newest nodes: of 1 to 5 with a limit of 2, the
    // nodes 1, 2 and 3 go and "4 5" stays.
    bool bFromEnd;
    uint32_t nWantDeleted;
    const char* pszWant;
  } const aCases[] = {
      {5, 2, false, 3, "4 5"},
      {5, 2, true, 3, "1 2"},
      {2, 2, false, 0, "1 2"},
      {3, 0, false, 3, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    AList list;
    for (int i = 1; i <= c.nNodes; i++) {
      list.Append(new KeyNode(i));
    }
    EXPECT_EQ(list.LimitCount(c.nMax, c.bFromEnd), c.nWantDeleted);
    EXPECT_EQ(Keys(list), c.pszWant);
  }

  // Deleted even from a list that does not own its nodes.
  AList refs;
  refs.SetOwnsNodes(false);
  refs.Append(new KeyNode(1));
  refs.Append(new KeyNode(2));
  // Nothing else would delete these nodes, so the fixture's live count proves that LimitCount did.
  EXPECT_EQ(refs.LimitCount(0, false), 2u);
}

TEST_F(ListTest, OwnershipDecidesWhatDestructionDeletes) {
  // Declared outside the block, so both nodes outlive the list that refers to them.
  KeyNode a(1), b(2);
  {
    AList refs;
    refs.SetOwnsNodes(false);
    refs.Append(&a);
    refs.Append(&b);
  }
  // Not deleted, and still linked to each other.
  EXPECT_EQ(a.pNext, &b);
  EXPECT_EQ(b.pPrev, &a);
  b.Detach();

  {
    AList owner;
    owner.Append(new KeyNode(3));
    owner.Append(new KeyNode(4));
  }
  // The two left are a and b on the stack.
  EXPECT_EQ(KeyNode::nLive, 2) << "the owning list deletes its nodes";
}

// ---------------------------------------------------------------------------
// Copy and Assign

TEST_F(ListTest, CopyDuplicatesInOrder) {
  AList list;
  for (int n : {3, 1, 2}) {
    list.Append(new KeyNode(n));
  }
  // Without a target Copy makes a new list, which the caller has to delete. The order stays "3 1
  // 2": copies are appended, not sorted in.
  AList* pCopy = list.Copy(nullptr);
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(Keys(*pCopy), "3 1 2");
  EXPECT_NE(pCopy->GetFirst(), list.GetFirst());
  delete pCopy;

  // Into a caller's list, after what it holds.
  CountingList target;
  target.Append(new KeyNode(9));
  int nChanges = target.nChanges;
  EXPECT_EQ(list.Copy(&target), &target);
  EXPECT_EQ(Keys(target), "9 3 1 2");
  EXPECT_EQ(target.nChanges, nChanges + 1) << "one change for the whole copy";

  // Into itself: the copies are not copied again.
  EXPECT_EQ(list.Copy(&list), &list);
  // Copying has to stop at the node that was last when it began, since each copy is added at the
  // tail and the end would otherwise keep moving away.
  EXPECT_EQ(Keys(list), "3 1 2 3 1 2");
}

TEST_F(ListTest, CopyOfStrings) {
  AList list;
  for (const char* psz : {"one", "two", "three"}) {
    list.Add(new AString(psz));
  }
  AList* pCopy = list.Copy(nullptr);
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(pCopy->GetCount(), 3u);
  const AListNode* pOriginal = list.GetFirst();
  // Both lists are walked in step. They have equally many nodes, so they end together, and
  // comparing pairs avoids relying on where Add places the strings.
  for (AListNode* p = pCopy->GetFirst(); p != nullptr; p = p->pNext, pOriginal = pOriginal->pNext) {
    const AString* pString = NodeCast<AString>(p);
    ASSERT_NE(pString, nullptr);
    EXPECT_NE(p, pOriginal);
    EXPECT_STREQ(pString->pText, static_cast<const AString*>(pOriginal)->pText);
  }
  delete pCopy;
}

TEST_F(ListTest, FailedCopyNeverDeletesTheCallersList) {
  AList list;
  list.Append(new KeyNode(1));
  // Placed second, so one copy already exists when duplication fails and has to be cleaned up.
  list.Append(new KeyNode(2, 0, false)); // can't be duplicated
  list.Append(new KeyNode(3));
  EXPECT_EQ(list.Copy(nullptr), nullptr);
  EXPECT_EQ(KeyNode::nLive, 3) << "the list made for the copy is gone with its copies";

  // A caller's list (here on the stack: deleting it would crash) is emptied.
  AList target;
  target.Append(new KeyNode(9));
  EXPECT_EQ(list.Copy(&target), nullptr);
  // The failure costs the target its own node 9 as well, not only the partial copy.
  EXPECT_EQ(Keys(target), "");
  EXPECT_EQ(KeyNode::nLive, 3);

  // A non-owning target keeps its own nodes alive but loses the copies.
  KeyNode mine(8);
  AList refs;
  refs.SetOwnsNodes(false);
  refs.Append(&mine);
  EXPECT_EQ(list.Copy(&refs), nullptr);
  EXPECT_EQ(Keys(refs), "");
  EXPECT_EQ(mine.pNext, nullptr);
  // Three nodes in list plus mine, which was unlinked but not deleted.
  EXPECT_EQ(KeyNode::nLive, 4);

  AList plain;
  plain.Append(new AListNode);
  EXPECT_EQ(plain.Copy(nullptr), nullptr) << "a plain node can't be duplicated";
}

TEST_F(ListTest, AssignMakesADeepCopyAndSkipsWhatCantBeCopied) {
  AList source;
  source.Append(new KeyNode(2));
  source.Append(new KeyNode(5, 0, false));
  source.Append(new KeyNode(1));

  AList list;
  list.Append(new KeyNode(7));
  // The old node 7 is replaced. Of 2, 5 and 1 the uncopyable 5 is skipped, where Copy would fail
  // as a whole.
  list.Assign(source);
  // Re-added by order; the node that can't be copied is left out, not null.
  EXPECT_EQ(Keys(list), "1 2");
  EXPECT_TRUE(list.OwnsNodes());

  AList copy(source);
  EXPECT_EQ(Keys(copy), "1 2");
  copy = list;
  EXPECT_EQ(Keys(copy), "1 2");
  // Assigning a list to itself must not empty it before its nodes are read.
  copy = copy;
  EXPECT_EQ(Keys(copy), "1 2");
}

TEST_F(ListTest, AssignFromANonOwningListDoesNotLeakItsCopies) {
  KeyNode a(1), b(2);
  AList refs;
  refs.SetOwnsNodes(false);
  refs.Append(&a);
  refs.Append(&b);
  {
    AList copy;
    copy.Assign(refs);
    EXPECT_EQ(Keys(copy), "1 2");
    // Taking over the source's flag would leave the duplicates without anyone to delete them.
    EXPECT_TRUE(copy.OwnsNodes()) << "the copies belong to the list that made them";
  }
  EXPECT_EQ(KeyNode::nLive, 2);

  // An empty non-owning source hands on its flag.
  AList emptyRefs;
  emptyRefs.SetOwnsNodes(false);
  AList copy;
  copy.Assign(emptyRefs);
  // With no copies made, nothing can leak, so here the flag is taken from the source.
  EXPECT_FALSE(copy.OwnsNodes());
  refs.RemoveAll();
}

TEST_F(ListTest, ListListNodeCopiesItsListDeeply) {
  AListListNode node;
  node.List.Append(new KeyNode(1));
  node.List.Append(new KeyNode(2));
  EXPECT_EQ(node.GetType(), AListListNode::nTypeId);
  EXPECT_TRUE(node.IsType(AListNode::nTypeId));
  EXPECT_TRUE(node.IsType(ANodeType::nTypeId));

  AList outer;
  // Duplicate and the copy constructor are both used, and both must copy the inner list node by
  // node.
  outer.Append(node.Duplicate());
  outer.Append(new AListListNode(node));
  EXPECT_EQ(outer.GetCount(), 2u);
  for (AListNode* p = outer.GetFirst(); p != nullptr; p = p->pNext) {
    AListListNode* pCopy = NodeCast<AListListNode>(p);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(Keys(pCopy->List), "1 2");
    EXPECT_NE(pCopy->List.GetFirst(), node.List.GetFirst());
  }
  // A copy is a new node: it does not take over the original's links.
  AListListNode copy(*static_cast<AListListNode*>(outer.GetFirst()));
  EXPECT_EQ(copy.pNext, nullptr);
  // Two keys in each of four lists: node, the two in outer, and copy.
  EXPECT_EQ(KeyNode::nLive, 8);
}

// ---------------------------------------------------------------------------
// Chains without a list

TEST_F(ListTest, StepWalksEitherWay) {
  std::vector<KeyNode*> nodes;
  AListNode* pHead = MakeChain(nodes, {1, 2});
  struct Case {
    // A negative count turns the direction round, so Step by -1 equals StepBack by 1. Going past
    // either end gives null: three steps from the first of two nodes, for instance.
    int nFrom;
    int nSteps;
    bool bBack;
    int nWant; // index into nodes, -1: null
  } const aCases[] = {
      {0, 0, false, 0}, {0, 1, false, 1}, {0, 3, false, -1}, {1, -1, false, 0},
      {1, 1, true, 0},  {0, -1, true, 1}, {0, 2, true, -1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nFrom << (c.bBack ? " back " : " step ") << c.nSteps);
    AListNode* p = c.bBack ? AListNode::StepBack(nodes[c.nFrom], c.nSteps)
                           : AListNode::Step(nodes[c.nFrom], c.nSteps);
    EXPECT_EQ(p, c.nWant < 0 ? nullptr : nodes[c.nWant]);
  }
  EXPECT_EQ(AListNode::Step(nullptr, 0), nullptr);
  EXPECT_EQ(AListNode::GetHead(nodes[1]), pHead);
  EXPECT_EQ(AListNode::GetTail(pHead), nodes[1]);
  EXPECT_EQ(AListNode::GetHead(nullptr), nullptr);
  // With false the count runs from this node to the tail, with true it covers the whole chain.
  EXPECT_EQ(nodes[1]->Count(false), 1u);
  EXPECT_EQ(nodes[1]->Count(true), 2u);
  // DeleteOthers spares the node it is called on, which therefore needs its own delete.
  nodes[0]->DeleteOthers();
  delete nodes[0];
}

TEST_F(ListTest, InsertSortedFromANearNode) {
  std::vector<KeyNode*> nodes;
  AListNode* pHead = MakeChain(nodes, {10, 20, 30});
  struct Case {
    int nKey;
    int nNear;
    const char* pszWant;
  } const aCases[] = {
      {5, 2, "5 10 20 30"},   // walks back from the tail to become the head
      {35, 0, "10 20 30 35"}, // walks forward from the head
      {20, 2, "10 20 20 30"},
      {25, 1, "10 20 25 30"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWant);
    KeyNode node(c.nKey);
    AListNode* pNewHead = node.InsertSorted(pHead, nodes[c.nNear]);
    EXPECT_EQ(ChainKeys(pNewHead), c.pszWant);
    // Unlink answers the head of what remains. That matters for key 5, where the node itself had
    // become the head; each pass thus starts again from "10 20 30".
    pHead = node.Unlink();
    EXPECT_EQ(ChainKeys(pHead), "10 20 30");
  }
  KeyNode alone(1);
  // Without a near node there is no place to start from, so the node stays alone even though a
  // head was given.
  EXPECT_EQ(alone.InsertSorted(pHead, nullptr), &alone);
  EXPECT_EQ(alone.pNext, nullptr);
  pHead->DeleteOthers();
  delete pHead;
}

TEST_F(ListTest, MoveAndSortChains) {
  std::vector<KeyNode*> nodes;
  AListNode* pHead = MakeChain(nodes, {3, 1, 2});
  // Move 2 before 3, then 3 after 1: "2 3 1" then "2 1 3".
  EXPECT_EQ(ChainKeys(nodes[2]->MoveBefore(nodes[0])), "2 3 1");
  EXPECT_EQ(ChainKeys(nodes[0]->MoveAfter(nodes[1])), "2 1 3");
  EXPECT_EQ(ChainKeys(nodes[0]->MoveBefore(nodes[0])), "2 1 3") << "a move next to itself";
  // nodes[0] is the tail of "2 1 3" by now, yet the whole chain is sorted: any of its nodes will
  // do.
  pHead = AListNode::SortChain(nodes[0]);
  EXPECT_EQ(ChainKeys(pHead), "1 2 3");

  KeyNode four(4);
  EXPECT_EQ(ChainKeys(four.MoveSorted(nodes[0])), "1 2 3 4");
  // A null target takes the node out of its chain and leaves it alone.
  EXPECT_EQ(four.MoveSorted(nullptr), &four);
  EXPECT_EQ(four.pPrev, nullptr);

  auto descending = [](const AListNode* p, const AListNode* q, void*) {
    return static_cast<const KeyNode*>(q)->nKey - static_cast<const KeyNode*>(p)->nKey;
  };
  pHead = AListNode::SortChainBy(nodes[1], descending, nullptr);
  EXPECT_EQ(ChainKeys(pHead), "3 2 1");
  EXPECT_EQ(ChainKeys(four.MoveSortedBy(pHead, descending, nullptr)), "4 3 2 1");

  // Despite its name the predicate holds while the key is above 2, so the walk passes 4 and 3 and
  // stops at 2.
  auto below3 = [](const AListNode* p, void*) { return static_cast<const KeyNode*>(p)->nKey > 2; };
  EXPECT_EQ(AListNode::WalkWhile(&four, below3, nullptr), nodes[2]);
  EXPECT_EQ(AListNode::WalkWhile(nullptr, below3, nullptr), nullptr);

  // Sorting from a node leaves the nodes before it out.
  AListNode* pSorted = AList::SortNodes(nodes[2]); // chain is 4 3 2 1: sorts "2 1"
  EXPECT_EQ(ChainKeys(pSorted), "1 2");
  // The earlier nodes are cut off from the sorted part, leaving two chains that are deleted
  // separately.
  EXPECT_EQ(ChainKeys(&four), "4 3");
  pSorted->DeleteOthers();
  // four is on the stack, so only its chain partner, 3, is deleted here.
  four.DeleteOthers();
  delete pSorted;
}

TEST_F(ListTest, DestroyingANodeUnlinksIt) {
  std::vector<KeyNode*> nodes;
  AListNode* pHead = MakeChain(nodes, {1, 2, 3});
  delete nodes[1];
  EXPECT_EQ(ChainKeys(pHead), "1 3");
  // Unlinking the tail answers the head of the remaining chain; both nodes are now alone and are
  // deleted one by one.
  EXPECT_EQ(ChainKeys(nodes[2]->Unlink()), "1");
  delete nodes[2];
  delete nodes[0];
}

// ---------------------------------------------------------------------------
// Consistency checks

TEST(ListNodeDeathTest, AttachBetweenNodesThatAreNotNeighbours) {
  AListNode a, b, c;
  b.Attach(&a, nullptr); // a b
  // a is already followed by b, so attaching c after a with no successor contradicts a's forward
  // link.
  EXPECT_DEATH(c.Attach(&a, nullptr),
               "Assertion failed: \\(pNode1 == NULL\\) \\|\\| \\(pNode1->pNext == pNode2\\), "
               "file .*ListNode\\.cpp, line [0-9]+");
  // The mirror case: b already has a before it, so c can't become its neighbour with nothing in
  // front.
  EXPECT_DEATH(c.Attach(nullptr, &b),
               "Assertion failed: \\(pNode2 == NULL\\) \\|\\| \\(pNode2->pPrev == pNode1\\), "
               "file .*ListNode\\.cpp, line [0-9]+");
  b.Detach();
}
