#pragma once

// ATextBuilder: gathers the pieces of a new text in one growing block and
// installs it in an AString at the end, so that an edit that produces many
// pieces costs a handful of allocations instead of one per piece.
// Used by the search, column and scanning members of AString; not part of
// the library's interface.

#include <climits>
#include <cstddef>

class AString;

class ATextBuilder {
public:
  // nReserve: the expected length, allocated up front (0 allocates lazily).
  explicit ATextBuilder(size_t nReserve = 0);
  ~ATextBuilder();
  ATextBuilder(const ATextBuilder&) = delete;
  ATextBuilder& operator=(const ATextBuilder&) = delete;

  void Put(const char* pText, size_t nCount);
  void Put(char c) { Put(&c, 1); }

  size_t Length() const { return nUsed; }
  // True once a piece could not be stored (out of memory, or longer than an
  // AString can hold); later pieces are then ignored.
  bool Failed() const { return bFailed; }

  // Installs the gathered text in Target (which may be the string the text
  // was built from).  On failure the allocation message is reported, Target
  // keeps its old text and the answer is false.
  bool Finish(AString& Target);

private:
  bool Reserve(size_t nWanted);

  // The largest text an AString holds: its length is an int.
  static constexpr size_t nMaxLength = size_t(INT_MAX) - 1;

  char* pBuffer{nullptr};
  size_t nUsed{0};
  size_t nCapacity{0}; // bytes of pBuffer, excluding the byte kept for the NUL
  bool bFailed{false};
};

// The replace loop shared by AString::Replace and AString::ReplaceNoCase: a
// copy of Source with the occurrences of pszFind that the flags accept
// replaced, scanning from the left and resuming after each replacement.
// Flag 1 accepts only an occurrence at the start, flag 2 only one that ends
// at the end; a rejected occurrence is copied through its first character.
// An empty find text gives an unchanged copy.
AString ReplaceOccurrences(const AString& Source, const char* pszFind, const char* pszReplacement,
                           unsigned nFlags, bool bCaseSensitive);
