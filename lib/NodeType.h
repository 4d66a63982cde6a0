#pragma once
// Run-time type ids for the library's object family, tested through two
// virtual operations instead of the language's RTTI.
//
// Every class of the family keeps its id in a class-static constant named
// nTypeId, defined in the same source file as the class's other methods (so
// the linker cannot drop the registration while the class is used) and set
// during static initialisation:
//
//   class AFoo : public AListNode {
//   public:
//     static const int32_t nTypeId;
//     int32_t GetType() const override { return nTypeId; }
//     bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }
//   };
//   const int32_t AFoo::nTypeId = NewTypeId("AFoo");          // in Foo.cpp
//
// Ids are only ever compared with each other: their values depend on the
// order of static initialisation and are never stored or sent.

#include <cstdint>

// Hands out the next id of the one process-wide counter. The name is for the
// reader of the registration only.
int32_t NewTypeId(const char* pszClassName);

// Root of the family; no data.
class ANodeType {
public:
  ANodeType() = default;
  ANodeType(const ANodeType&) = default;
  ANodeType& operator=(const ANodeType&) = default;
  virtual ~ANodeType() = default;

  // The id of the object's own class.
  virtual int32_t GetType() const { return nTypeId; }
  // True for the id of the object's class and of every class above it.
  virtual bool IsType(int32_t nId) const { return nId == nTypeId; }

  const char* GetTypeName() const { return "<unknown>"; }

  static const int32_t nTypeId;
};

// p as a T when it is non-null and of class T or a class derived from it
// (by IsType), else null.
template <class T> T* NodeCast(ANodeType* p) {
  return (p != nullptr && p->IsType(T::nTypeId)) ? static_cast<T*>(p) : nullptr;
}

template <class T> const T* NodeCast(const ANodeType* p) {
  return (p != nullptr && p->IsType(T::nTypeId)) ? static_cast<const T*>(p) : nullptr;
}

// Deletes p through its virtual destructor; null is ignored.
void DeleteNode(ANodeType* p);
// The same as a (value, context) free callback: pValue must point to the
// ANodeType part of the object (single inheritance from ANodeType).
void DeleteNode(void* pValue, void* pContext);
