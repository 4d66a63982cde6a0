/*
 * Checks the run-time type ids of the node classes and what is built on them: IsType, NodeCast and
 * DeleteNode. Two local classes register as library classes do, so a chain of root, base and leaf
 * can be tested beside a real list node. Ids come from one running counter, which static
 * initialisation draws on first and the first test draws on again.
 */
#include "lib/NodeType.h"

#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "lib/ListNode.h"

namespace {

// A small family of our own, two levels below the root, registered the way
// every library class registers.
class ATestBase : public ANodeType {
public:
  static const int32_t nTypeId;
  int32_t GetType() const override { return nTypeId; }
  // Tests its own id and then asks the parent, so the question climbs to the root. Naming the
  // wrong parent here would cut off the classes in between.
  bool IsType(int32_t nId) const override { return nId == nTypeId || ANodeType::IsType(nId); }
};

class ATestLeaf : public ATestBase {
public:
  // The flag is optional; when given, it must outlive the object, because the destructor writes to
  // it.
  explicit ATestLeaf(bool* pbDeleted = nullptr) : pbDeleted(pbDeleted) {}
  ~ATestLeaf() override {
    if (pbDeleted != nullptr) {
      *pbDeleted = true;
    }
  }
  static const int32_t nTypeId;
  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || ATestBase::IsType(nId); }

  bool* pbDeleted;
};

const int32_t ATestBase::nTypeId = NewTypeId("ATestBase");
const int32_t ATestLeaf::nTypeId = NewTypeId("ATestLeaf");

// Taken during static initialisation, before main: every id a class can have
// must already be handed out by then.
const int32_t nIdAtStaticInit = NewTypeId("ProbeAtStaticInit");

} // namespace

TEST(NodeType, IdsAreDistinctAndTakenBeforeMain) {
  const int32_t aIds[] = {ANodeType::nTypeId, AListNode::nTypeId, AListListNode::nTypeId,
                          ATestBase::nTypeId, ATestLeaf::nTypeId, nIdAtStaticInit};
  std::set<int32_t> ids(std::begin(aIds), std::end(aIds));
  EXPECT_EQ(ids.size(), std::size(aIds));
  // A fresh id comes after every one handed out at start-up.
  int32_t nLate = NewTypeId("Late");
  for (int32_t n : aIds) {
    EXPECT_LT(n, nLate);
  }
  // Ids are consecutive, which also shows that nothing else took one in between.
  EXPECT_EQ(NewTypeId("Later"), nLate + 1);
}

TEST(NodeType, IsTypeAcceptsOwnClassAndEveryClassAbove) {
  ANodeType root;
  ATestBase base;
  ATestLeaf leaf;
  AListNode node;
  struct Case {
    const char* pszName;
    // Refers to the locals above without copying, so the calls stay virtual.
    const ANodeType& object;
    int32_t nOwnId;
    bool bRoot, bBase, bLeaf, bListNode;
  } const aCases[] = {
      {"root", root, ANodeType::nTypeId, true, false, false, false},
      {"base", base, ATestBase::nTypeId, true, true, false, false},
      {"leaf", leaf, ATestLeaf::nTypeId, true, true, true, false},
      {"list node", node, AListNode::nTypeId, true, false, false, true},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.object.GetType(), c.nOwnId);
    EXPECT_EQ(c.object.IsType(ANodeType::nTypeId), c.bRoot);
    EXPECT_EQ(c.object.IsType(ATestBase::nTypeId), c.bBase);
    EXPECT_EQ(c.object.IsType(ATestLeaf::nTypeId), c.bLeaf);
    EXPECT_EQ(c.object.IsType(AListNode::nTypeId), c.bListNode);
    EXPECT_STREQ(c.object.GetTypeName(), "<unknown>");
  }
}

TEST(NodeType, NodeCastTestsTheType) {
  ATestLeaf leaf;
  ATestBase base;
  ANodeType* pLeaf = &leaf;
  ANodeType* pBase = &base;
  EXPECT_EQ(NodeCast<ATestLeaf>(pLeaf), &leaf);
  EXPECT_EQ(NodeCast<ATestBase>(pLeaf), &leaf);
  // A base object is not a leaf, so the cast gives null. A null pointer is accepted too and stays
  // null.
  EXPECT_EQ(NodeCast<ATestLeaf>(pBase), nullptr);
  EXPECT_EQ(NodeCast<AListNode>(pLeaf), nullptr);
  EXPECT_EQ(NodeCast<ATestLeaf>(static_cast<ANodeType*>(nullptr)), nullptr);
  const ANodeType* pConst = &leaf;
  EXPECT_EQ(NodeCast<ATestBase>(pConst), &leaf);
}

TEST(NodeType, DeleteNodeDeletesThroughTheVirtualDestructor) {
  bool bDeleted = false;
  DeleteNode(static_cast<ANodeType*>(new ATestLeaf(&bDeleted)));
  EXPECT_TRUE(bDeleted);

  // The (value, context) form, as a table's value-free callback.
  bDeleted = false;
  // The type of the pointer picks the two-argument overload.
  void (*pFree)(void*, void*) = DeleteNode;
  // Converted to ANodeType* before it becomes void*, so the callback receives the address of the
  // root part.
  pFree(static_cast<ANodeType*>(new ATestLeaf(&bDeleted)), nullptr);
  EXPECT_TRUE(bDeleted);

  DeleteNode(static_cast<ANodeType*>(nullptr));
  pFree(nullptr, nullptr);
}
