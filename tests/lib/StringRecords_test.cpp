/*
 * Exercises the string record nodes, their comparison functions and the string search through the
 * lists that hold them. Records are built on the stack or handed to a list, then checked for type
 * identity, for independence of copies and for who deletes an attached object. The comparison
 * functions are first called directly from a table of cases and then passed to the list's sorting
 * calls, whose result is flattened into one string for checking. The search tests walk a short
 * list forwards and backwards and check both the node found and the signed distance to it.
 */
#include "lib/StringRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the texts of a list of strings (or the keys of records) for comparison.
std::string Texts(const AList& list) {
  // Each node adds its text and one space, so the result ends in a space: nodes a, b, c give "a b
  // c ". Expected strings must include that last space.
  std::string s;
  for (AListNode* p = list.GetFirst(); p != nullptr; p = p->pNext) {
    if (const AString* pString = NodeCast<AString>(p)) {
      // The type test has to come before the static_cast, which checks nothing itself.
      s += pString->pText;
    } else if (p->IsType(AKeyValuePair::nTypeId)) {
      s += static_cast<AKeyValuePair*>(p)->Key.pText;
    } else if (p->IsType(AKeyObjectPair::nTypeId)) {
      s += static_cast<AKeyObjectPair*>(p)->Key.pText;
    } else {
      // A node of some other type still leaves a mark, so it shows up in a failed comparison
      // instead of vanishing.
      s += '?';
    }
    s += ' ';
  }
  return s;
}

// Reduces a comparison result to -1, 0 or 1, so the table can state a sign without fixing a
// magnitude: -7 gives 0 - 1 = -1.
int Sign(int n) {
  return (n > 0) - (n < 0);
}

// Counts its live instances, so a test can see who deletes what.
struct Counted : AListNode {
  static int nLive;
  Counted() { nLive++; }
  // Copies must count too, because the destructor subtracts for every instance. The base is
  // default-constructed rather than copied, so the links of the source are not passed to it.
  Counted(const Counted&) : AListNode() { nLive++; }
  ~Counted() override { nLive--; }
  AListNode* Duplicate() const override { return new Counted(*this); }
};
int Counted::nLive = 0;

} // namespace

TEST(StringRecords, TypeIds) {
  AStringPair pair(AString("k"), AString("v"));
  AKeyValuePair keyValue(AString("k"), AString("v"));
  AStringTriplet triplet;
  AKeyObjectPair object;
  // The first four ids stand in the same order as aRecords; the loops rely on that when they
  // expect a match only where i == j.
  const int32_t aIds[] = {AStringPair::nTypeId,    AKeyValuePair::nTypeId, AStringTriplet::nTypeId,
                          AKeyObjectPair::nTypeId, AString::nTypeId,       AListNode::nTypeId};
  const AListNode* aRecords[] = {&pair, &keyValue, &triplet, &object};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(aRecords[i]->GetType(), aIds[i]);
    // Checks every record against every record id. A key-value pair, for example, must not answer
    // to the string pair's id although both are built from two strings.
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(aRecords[i]->IsType(aIds[j]), i == j) << j;
    }
    EXPECT_FALSE(aRecords[i]->IsType(AString::nTypeId));
    EXPECT_TRUE(aRecords[i]->IsType(AListNode::nTypeId));
    EXPECT_TRUE(aRecords[i]->IsType(ANodeType::nTypeId));
  }
}

TEST(StringRecords, CopiesAndDuplicatesAreUnlinked) {
  AList list;
  list.Append(new AStringTriplet(AString("a"), AString("b"), AString("c")));
  list.Append(new AStringPair(AString("key"), AString("value")));
  AStringTriplet* pTriplet = static_cast<AStringTriplet*>(list.GetFirst());

  AListNode* pCopy = pTriplet->Duplicate();
  // Stops the test here on null, since the following lines dereference the copy.
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(pCopy->pPrev, nullptr);
  EXPECT_EQ(pCopy->pNext, nullptr);
  EXPECT_EQ(pCopy->GetType(), AStringTriplet::nTypeId);
  const AStringTriplet* pTripletCopy = static_cast<const AStringTriplet*>(pCopy);
  EXPECT_EQ(pTripletCopy->String3, "c");
  // The duplicate was never put in a list, so the test has to delete it.
  delete pCopy;

  // Assignment copies the texts and keeps each record where it is.
  AStringPair* pPair = static_cast<AStringPair*>(list.GetLast());
  AStringPair loose(AString("x"), AString("y"));
  *pPair = loose;
  EXPECT_EQ(pPair->String1, "x");
  // The assigned record must still follow the triplet; taking over the null links of the loose
  // record would cut it out of the list.
  EXPECT_EQ(pPair->pPrev, pTriplet);
  EXPECT_EQ(loose.pPrev, nullptr);

  // Copied after the assignment, so the last record is expected to hold "y" and no longer "value".
  AList copy(list);
  EXPECT_EQ(copy.GetCount(), 2u);
  EXPECT_EQ(static_cast<AStringPair*>(copy.GetLast())->String2, "y");
}

TEST(StringRecords, KeyObjectPairOwnership) {
  // The counter is static and outlives a single test run, so it starts from a known value.
  Counted::nLive = 0;
  {
    AKeyObjectPair source; // owns by default
    source.Key = "k";
    // Allocated with new because the owning pair deletes it.
    source.pObject = new AString("obj");

    AListNode* pDup = source.Duplicate();
    AKeyObjectPair* pDupPair = static_cast<AKeyObjectPair*>(pDup);
    EXPECT_TRUE(pDupPair->owned);
    EXPECT_EQ(pDupPair->Key, "k");
    ASSERT_NE(pDupPair->pObject, nullptr);
    EXPECT_NE(pDupPair->pObject, source.pObject); // a separate copy of the string
    EXPECT_EQ(*NodeCast<AString>(pDupPair->pObject), "obj");
    delete pDup; // deletes the copy only
    EXPECT_EQ(*NodeCast<AString>(source.pObject), "obj");

    // A pair that does not own refers to the source's object and never deletes it.
    AKeyObjectPair* pView = new AKeyObjectPair(source, false);
    // Sharing shows as pointer equality here, whereas the owning duplicate above had to hold a
    // different pointer.
    EXPECT_EQ(pView->pObject, source.pObject);
    delete pView;
    EXPECT_EQ(*NodeCast<AString>(source.pObject), "obj");
  }

  {
    AKeyObjectPair owner(true);
    owner.pObject = new Counted;
    AKeyObjectPair notOwner(false);
    // Shares the pointer without adding an instance. Locals are destroyed in reverse order, so
    // this pair goes before the owner that deletes the object.
    notOwner.pObject = owner.pObject;
    AKeyObjectPair copy(owner); // owns a duplicate
    // One instance made by new plus one duplicate made for the owning copy; the non-owning pair
    // adds none.
    EXPECT_EQ(Counted::nLive, 2);
    AKeyObjectPair empty;
    AKeyObjectPair emptyCopy(empty);
    EXPECT_EQ(emptyCopy.pObject, nullptr);
  }
  EXPECT_EQ(Counted::nLive, 0); // each owned object deleted exactly once
}

TEST(StringRecords, CompareFunctions) {
  AKeyValuePair kvB(AString("b"), AString("1"));
  AKeyValuePair kvA(AString("A"), AString("2"));
  AString strA("a");
  AString strApple("Apple");
  AString strApple2("apple");
  AStringPair pair(AString("a"), AString("a"));
  AKeyObjectPair objZ;
  objZ.Key = "z";
  // The context points to a single char: nonzero reverses the order, while zero acts like a null
  // context.
  const char cReverse = 1;
  const char cForward = 0;

  // A null node or one of the wrong kind gives -1 whichever side it is on, and the reverse flag
  // does not flip that. Only results between two usable nodes are negated.
  struct Case {
    const char* pszWhat;
    ListCompareFn pCompare;
    const AListNode* p1;
    const AListNode* p2;
    const char* pContext;
    int nSign;
  } const aCases[] = {
      {"key b vs string a", CompareKeys, &kvB, &strA, nullptr, 1},
      {"reversed", CompareKeys, &kvB, &strA, &cReverse, -1},
      {"zero context byte keeps order", CompareKeys, &kvB, &strA, &cForward, 1},
      {"pair is neither kind", CompareKeys, &pair, &strA, nullptr, -1},
      {"pair second, reversed", CompareKeys, &strA, &pair, &cReverse, -1},
      {"null node", CompareKeys, nullptr, &strA, &cReverse, -1},
      {"exact keys", CompareKeys, &kvA, &strA, nullptr, -1}, // 'A' < 'a'
      {"keys ignoring case", CompareKeysNoCase, &kvA, &strA, nullptr, 0},
      {"values", CompareValues, &kvB, &kvA, nullptr, -1}, // '1' < '2'
      {"values ignoring case", CompareValuesNoCase, &kvA, &kvB, nullptr, 1},
      {"value vs string", CompareValues, &strA, &kvA, nullptr, 1},
      {"object key vs string", CompareObjectKeys, &objZ, &strA, nullptr, 1},
      {"object key ignoring case", CompareObjectKeysNoCase, &strApple, &objZ, &cReverse, 1},
      {"key-value is not an object pair", CompareObjectKeys, &kvA, &objZ, nullptr, -1},
      {"strings exact", CompareStringNodes, &strApple, &strApple2, nullptr, -1},
      {"strings ignoring case", CompareStringNodesNoCase, &strApple, &strApple2, nullptr, 0},
      {"strings reversed", CompareStringNodes, &strApple, &strApple2, &cReverse, 1},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    // The const_cast is needed because the context parameter is not const.
    EXPECT_EQ(Sign(c.pCompare(c.p1, c.p2, const_cast<char*>(c.pContext))), c.nSign);
  }
}

TEST(StringRecords, SortListsWithTheComparisons) {
  AList list;
  const char* aKeys[] = {"delta", "Alpha", "charlie", "bravo", "alpha"};
  for (const char* psz : aKeys) {
    list.Add(new AKeyValuePair(AString(psz), AString("")));
  }
  list.SortBy(CompareKeysNoCase, nullptr);
  EXPECT_EQ(Texts(list), "Alpha alpha bravo charlie delta "); // equal keys keep their order
  const char cReverse = 1;
  // This comparison is by exact characters, so 'a' ranks above 'A' and the reversed order puts
  // "Alpha" last.
  list.SortBy(CompareKeys, const_cast<char*>(&cReverse));
  EXPECT_EQ(Texts(list), "delta charlie bravo alpha Alpha ");

  AList strings;
  // Added as b, c, a, so one insertion lands at the end and another at the front.
  strings.AddSorted(new AString("b"), CompareStringNodes, nullptr);
  strings.AddSorted(new AString("c"), CompareStringNodes, nullptr);
  strings.AddSorted(new AString("a"), CompareStringNodes, nullptr);
  EXPECT_EQ(Texts(strings), "a b c ");
}

TEST(StringRecords, FindStringNode) {
  AList list;
  for (const char* psz : {"x", "abc", "ab"}) {
    list.Append(new AString(psz));
  }
  AString* pFirst = static_cast<AString*>(list.GetFirst());
  AString* pLast = static_cast<AString*>(list.GetLast());

  // The offset starts at 0 on the start node and goes up forwards, down backwards. Searching back
  // for "X" passes "ab" at 0 and "abc" at -1 and finds "x" at -2; a miss over three nodes ends at
  // 3 or -3.
  struct Case {
    const char* pszKey;
    bool bPrefix;
    bool bBack;
    AString* pStart;
    int nWantIndex; // -1: no node
    int nWantOffset;
  } const aCases[] = {
      {"AB", false, false, pFirst, 2, 2},
      {"AB", true, false, pFirst, 1, 1},   // 'ab' is a prefix of 'abc'
      {"q", false, false, pFirst, -1, 3},  // offset counts the nodes tried
      {"ABCD", true, false, pFirst, 1, 1}, // node text a prefix of the key
      {"", true, false, pFirst, 0, 0},     // an empty key matches every node
      {"X", false, true, pLast, 0, -2},
      {"abc", true, true, pLast, 2, 0}, // 'ab' is a prefix of 'abc'
      {"q", false, true, pLast, -1, -3},
      {"x", false, false, nullptr, -1, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszKey) + (c.bBack ? " back" : " forward"));
    // No case expects 99, so a search that leaves the offset unwritten fails, including the one
    // with a null start.
    int nOffset = 99;
    AString* pFound = c.bBack ? FindStringNodeBack(c.pStart, c.pszKey, &nOffset, c.bPrefix)
                              : FindStringNode(c.pStart, c.pszKey, &nOffset, c.bPrefix);
    EXPECT_EQ(pFound, c.nWantIndex < 0 ? nullptr : list.GetAt(c.nWantIndex));
    EXPECT_EQ(nOffset, c.nWantOffset);
    // The overloads without an offset must find the same node.
    AString* pNoOffset = c.bBack ? FindStringNodeBack(c.pStart, AString(c.pszKey), c.bPrefix)
                                 : FindStringNode(c.pStart, AString(c.pszKey), c.bPrefix);
    EXPECT_EQ(pNoOffset, pFound);
  }
}

TEST(StringRecords, FindStringNodeStepsOverOtherNodes) {
  AList list;
  list.Append(new AString("a"));
  // Both texts equal the key, so a search that looked inside the pair would stop here at offset 1.
  // The pair is skipped but still counted, which makes the expected offset 2.
  list.Append(new AStringPair(AString("b"), AString("b")));
  list.Append(new AString("b"));
  int nOffset = 0;
  EXPECT_EQ(FindStringNode(static_cast<AString*>(list.GetFirst()), "b", &nOffset), list.GetLast());
  EXPECT_EQ(nOffset, 2);
}
