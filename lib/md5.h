#pragma once

// MD5 message digests (RFC 1321) over byte blocks fed in pieces.
//
//   Md5Context ctx;
//   Md5Init(&ctx);
//   Md5Update(&ctx, pData, nLength);   // as often as needed
//   Md5Final(digest, &ctx);            // 16 bytes; ctx is wiped
//
// The digest of a whole string as hexadecimal text is AString::Md5Hex (strsup.h).

#include <cstdint>

constexpr unsigned kMd5DigestSize = 16;
constexpr unsigned kMd5BlockSize = 64;

struct Md5Context {
  uint32_t state[4];             // A, B, C, D
  uint32_t count[2];             // bits fed so far, low word first
  uint8_t buffer[kMd5BlockSize]; // input that has not yet filled a block
};

// Clears the count and sets the initial state.
void Md5Init(Md5Context* pContext);
// Feeds nLength bytes. Full 64-byte blocks are processed at once; the rest
// waits in the buffer for the next call. pData may be null when nLength is 0.
void Md5Update(Md5Context* pContext, const void* pData, uint32_t nLength);
// Pads, appends the bit count, writes the 16-byte digest (state words least
// significant byte first), then sets the whole context to zero bytes.
void Md5Final(uint8_t pDigest[kMd5DigestSize], Md5Context* pContext);
// One 64-byte block into the state.
void Md5Transform(uint32_t pState[4], const uint8_t pBlock[kMd5BlockSize]);
