/*
 * Sets up the type ids, copying and ownership of the keyed records, then supplies the comparisons
 * and searches that read texts out of list nodes. The public comparisons only pick a member and a
 * character comparison; shared helpers fetch both texts, compare them and let Ordered apply the
 * direction byte. The search overloads differ in argument form and direction, and all end in
 * WalkChain. Neither the comparisons nor the searches change a node or its links.
 */
#include "lib/StringRecords.h"

#include <cstring>

#include "lib/NodeType.h"

const int32_t AKeyValuePair::nTypeId = NewTypeId("AKeyValuePair");
const int32_t AKeyObjectPair::nTypeId = NewTypeId("AKeyObjectPair");
const int32_t AStringPair::nTypeId = NewTypeId("AStringPair");
const int32_t AStringTriplet::nTypeId = NewTypeId("AStringTriplet");

// Ownership follows bOwned, not source.owned, so an owning copy can be made from a borrowing pair.
// A null source object leaves pObject at its null initializer.
AKeyObjectPair::AKeyObjectPair(const AKeyObjectPair& source, bool bOwned)
    : AListNode(), Key(source.Key), owned(bOwned) {
  if (source.pObject == nullptr) {
    return;
  }
  pObject = bOwned ? source.pObject->Duplicate() : source.pObject;
}

AKeyObjectPair::~AKeyObjectPair() {
  // A borrowing pair leaves its object alone. Both members are public, so code that clears owned
  // or replaces pObject takes over deleting the old object.
  if (pObject != nullptr && owned) {
    delete pObject;
  }
}

namespace {

typedef int (*TextCompare)(const char*, const char*);

// Negation keeps zero at zero, so equal texts stay equal in either direction; a result of 5
// becomes -5 when the byte is set.
int Ordered(int nResult, const void* pContext) {
  if (pContext != nullptr && *static_cast<const char*>(pContext) != 0) {
    return -nResult;
  }
  return nResult;
}

int CompareAsStrings(const AListNode* pNode1, const AListNode* pNode2, void* pContext,
                     TextCompare pCompare) {
  // This answer bypasses Ordered, so a null node gives -1 in both directions.
  if (pNode1 == nullptr || pNode2 == nullptr) {
    return -1;
  }
  // The casts are unchecked: a record such as AStringPair passed here would be read as if it were
  // a string, which is undefined behaviour.
  const AString* pString1 = static_cast<const AString*>(pNode1);
  const AString* pString2 = static_cast<const AString*>(pNode2);
  return Ordered(pCompare(pString1->pText, pString2->pText), pContext);
}

// The text a type-testing comparison looks at: the chosen member of the record, or the node
// itself when it is a string; null for anything else.
template <typename Record>
const AString* RecordText(const AListNode* pNode, const AString Record::*pMember) {
  if (pNode == nullptr) {
    return nullptr;
  }
  // The record is tried first and a plain string second, so a list mixing both can be compared. In
  // CompareKeys an AKeyObjectPair fails both tests and yields null.
  if (pNode->IsType(Record::nTypeId)) {
    return &(static_cast<const Record*>(pNode)->*pMember);
  }
  return NodeCast<AString>(pNode);
}

template <typename Record>
int CompareRecords(const AListNode* pNode1, const AListNode* pNode2, void* pContext,
                   const AString Record::*pMember, TextCompare pCompare) {
  const AString* pText1 = RecordText(pNode1, pMember);
  const AString* pText2 = RecordText(pNode2, pMember);
  if (pText1 == nullptr || pText2 == nullptr) {
    return -1;
  }
  return Ordered(pCompare(pText1->pText, pText2->pText), pContext);
}

} // namespace

int CompareStringNodes(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareAsStrings(pNode1, pNode2, pContext, strcmp);
}

int CompareStringNodesNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareAsStrings(pNode1, pNode2, pContext, AsciiCompareNoCase);
}

int CompareKeys(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  // The member pointer also fixes the Record type by deduction, and with it the type id that
  // RecordText tests for.
  return CompareRecords(pNode1, pNode2, pContext, &AKeyValuePair::Key, strcmp);
}

int CompareKeysNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareRecords(pNode1, pNode2, pContext, &AKeyValuePair::Key, AsciiCompareNoCase);
}

int CompareValues(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareRecords(pNode1, pNode2, pContext, &AKeyValuePair::Value, strcmp);
}

int CompareValuesNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareRecords(pNode1, pNode2, pContext, &AKeyValuePair::Value, AsciiCompareNoCase);
}

int CompareObjectKeys(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareRecords(pNode1, pNode2, pContext, &AKeyObjectPair::Key, strcmp);
}

int CompareObjectKeysNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext) {
  return CompareRecords(pNode1, pNode2, pContext, &AKeyObjectPair::Key, AsciiCompareNoCase);
}

namespace {

bool KeyMatches(const AString& node, const char* pszKey, bool bPrefix) {
  if (bPrefix) {
    // In prefix mode the shorter text sets the length: node "Host" matches key "HostName" on four
    // characters, but fails the full comparison below.
    return node.ComparePrefixNoCase(pszKey) == 0;
  }
  return AsciiCompareNoCase(node.pText, pszKey) == 0;
}

// Walks the chain one node at a time in the given direction. Nodes that are not strings are
// stepped over (and counted) rather than read as strings.
AString* WalkChain(AString* pStart, const char* pszKey, int* pnOffset, bool bPrefix, bool bBack) {
  int nOffset = 0;
  AListNode* pNode = pStart;
  AString* pFound = nullptr;
  while (pNode != nullptr) {
    AString* pString = NodeCast<AString>(pNode);
    if (pString != nullptr && KeyMatches(*pString, pszKey, bPrefix)) {
      pFound = pString;
      break;
    }
    // Counted only after a node has failed, so a match at pStart leaves 0 and a match two nodes
    // back gives -2. A forward walk over three nodes without a match ends at 3.
    nOffset += bBack ? -1 : 1;
    pNode = bBack ? pNode->pPrev : pNode->pNext;
  }
  if (pnOffset != nullptr) {
    *pnOffset = nOffset;
  }
  return pFound;
}

} // namespace

AString* FindStringNode(AString* pStart, const AString& key, int* pnOffset, bool bPrefix) {
  return WalkChain(pStart, key.pText, pnOffset, bPrefix, false);
}

AString* FindStringNode(AString* pStart, const char* pszKey, int* pnOffset, bool bPrefix) {
  // A null key is replaced before the walk, so KeyMatches never receives a null pointer.
  return WalkChain(pStart, pszKey != nullptr ? pszKey : "", pnOffset, bPrefix, false);
}

AString* FindStringNode(AString* pStart, const AString& key, bool bPrefix) {
  return WalkChain(pStart, key.pText, nullptr, bPrefix, false);
}

AString* FindStringNode(AString* pStart, const char* pszKey, bool bPrefix) {
  return WalkChain(pStart, pszKey != nullptr ? pszKey : "", nullptr, bPrefix, false);
}

AString* FindStringNodeBack(AString* pStart, const AString& key, int* pnOffset, bool bPrefix) {
  // Only pPrev is followed, so a caller that wants the entire chain searched must pass its last
  // node.
  return WalkChain(pStart, key.pText, pnOffset, bPrefix, true);
}

AString* FindStringNodeBack(AString* pStart, const char* pszKey, int* pnOffset, bool bPrefix) {
  return WalkChain(pStart, pszKey != nullptr ? pszKey : "", pnOffset, bPrefix, true);
}

AString* FindStringNodeBack(AString* pStart, const AString& key, bool bPrefix) {
  return WalkChain(pStart, key.pText, nullptr, bPrefix, true);
}

AString* FindStringNodeBack(AString* pStart, const char* pszKey, bool bPrefix) {
  return WalkChain(pStart, pszKey != nullptr ? pszKey : "", nullptr, bPrefix, true);
}
