#pragma once

#include <cstdint>

#include "lib/ListNode.h"
#include "lib/strsup.h"

// List-node records that carry two or three texts, or a text and an object, so that keyed data
// can live in an AList without a class of its own. The member strings are held by value; their
// own list links are never used. Each record has its own type id and accepts its own, the
// AListNode and the ANodeType ids (not the AString id). A copy is unlinked from every chain;
// assignment copies the texts and leaves both records' links alone.

// Two texts. The settings store keeps each line as one: String1 is the key (or a whole comment
// line), String2 the value.
class AStringPair : public AListNode {
public:
  static const int32_t nTypeId;

  AStringPair() = default;
  AStringPair(const AString& s1, const AString& s2) : String1(s1), String2(s2) {}
  AStringPair(const AStringPair& source) = default;
  AStringPair& operator=(const AStringPair& source) = default;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }
  AListNode* Duplicate() const override { return new AStringPair(*this); }

  AString String1;
  AString String2;
};

// A key and its value: the layout and behaviour of AStringPair under its own type id, so that
// code can tell a key and its value from a plain pair of texts.
class AKeyValuePair : public AListNode {
public:
  static const int32_t nTypeId;

  AKeyValuePair() = default;
  AKeyValuePair(const AString& key, const AString& value) : Key(key), Value(value) {}
  AKeyValuePair(const AKeyValuePair& source) = default;
  AKeyValuePair& operator=(const AKeyValuePair& source) = default;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }
  AListNode* Duplicate() const override { return new AKeyValuePair(*this); }

  AString Key;
  AString Value;
};

class AStringTriplet : public AListNode {
public:
  static const int32_t nTypeId;

  AStringTriplet() = default;
  AStringTriplet(const AString& s1, const AString& s2, const AString& s3)
      : String1(s1), String2(s2), String3(s3) {}
  AStringTriplet(const AStringTriplet& source) = default;
  AStringTriplet& operator=(const AStringTriplet& source) = default;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }
  AListNode* Duplicate() const override { return new AStringTriplet(*this); }

  AString String1;
  AString String2;
  AString String3;
};

// A key and an object of the AListNode family (may be null). When owned is true the pair
// deletes the object when it is destroyed, so an object must never be owned by two pairs.
class AKeyObjectPair : public AListNode {
public:
  static const int32_t nTypeId;

  explicit AKeyObjectPair(bool bOwned = true) : owned(bOwned) {}
  // Copies the key. An owning copy holds its own duplicate of the source's object; a copy that
  // does not own refers to the source's object itself (a duplicate that nobody owned would
  // never be deleted).
  AKeyObjectPair(const AKeyObjectPair& source, bool bOwned = true);
  AKeyObjectPair& operator=(const AKeyObjectPair&) = delete;
  ~AKeyObjectPair() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }
  // An owning pair with the key copied and a duplicate of the object (none when the source has
  // none).
  AListNode* Duplicate() const override { return new AKeyObjectPair(*this, true); }

  AString Key;
  AListNode* pObject{nullptr};
  bool owned{true};
};

// Comparison functions for AList::SortBy, AList::AddSorted and AListNode::InsertSortedBy:
// negative when the first node sorts before the second. The context, when not null, points to
// a byte; a non-zero byte reverses the order.
//
// They are meant for the library's own sorted insertion and sort only. The type-testing ones
// answer -1 for a null node or a node of neither kind whatever the order, so they are not a
// strict weak order and must never be handed to std::sort.
//
// The node itself taken as an AString (no type test), exactly or ignoring case.
int CompareStringNodes(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
int CompareStringNodesNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
// The Key of an AKeyValuePair, otherwise the node itself when it is an AString.
int CompareKeys(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
int CompareKeysNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
// The Value of an AKeyValuePair, otherwise the node itself when it is an AString.
int CompareValues(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
int CompareValuesNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
// The Key of an AKeyObjectPair, otherwise the node itself when it is an AString.
int CompareObjectKeys(const AListNode* pNode1, const AListNode* pNode2, void* pContext);
int CompareObjectKeysNoCase(const AListNode* pNode1, const AListNode* pNode2, void* pContext);

// Chain searches, ignoring case. FindStringNode walks pNext from pStart (included),
// FindStringNodeBack walks pPrev, and both answer the first string node whose text equals the
// key; with bPrefix only the first min(node length, key length) characters are compared, so an
// empty node or an empty key matches every node. A node of the chain that is not an AString
// never matches. *pnOffset (may be null) ends as the answer's position relative to pStart, or,
// when nothing matches (null answer), as the signed number of nodes tried. A null start answers
// null with offset 0.
AString* FindStringNode(AString* pStart, const AString& key, int* pnOffset, bool bPrefix = false);
AString* FindStringNode(AString* pStart, const char* pszKey, int* pnOffset, bool bPrefix = false);
AString* FindStringNode(AString* pStart, const AString& key, bool bPrefix = false);
AString* FindStringNode(AString* pStart, const char* pszKey, bool bPrefix = false);
AString* FindStringNodeBack(AString* pStart, const AString& key, int* pnOffset,
                            bool bPrefix = false);
AString* FindStringNodeBack(AString* pStart, const char* pszKey, int* pnOffset,
                            bool bPrefix = false);
AString* FindStringNodeBack(AString* pStart, const AString& key, bool bPrefix = false);
AString* FindStringNodeBack(AString* pStart, const char* pszKey, bool bPrefix = false);
