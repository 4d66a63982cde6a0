#include "lib/NodeType.h"

namespace {
// Zero-initialised before any dynamic initialisation runs, so registrations
// in any translation unit, in any order, all count from here.
int32_t g_nNextTypeId = 0;
} // namespace

int32_t NewTypeId(const char* /*pszClassName*/) {
  return g_nNextTypeId++;
}

// The root takes its id from the counter directly.
const int32_t ANodeType::nTypeId = g_nNextTypeId++;

void DeleteNode(ANodeType* p) {
  delete p;
}

void DeleteNode(void* pValue, void* /*pContext*/) {
  delete static_cast<ANodeType*>(pValue);
}
