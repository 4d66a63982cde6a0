/*
 * Computes the MD5 digest of a byte stream and offers it as lower-case hex through AString. The
 * caller's context carries everything between calls: the running state, the bit count and a partly
 * filled block. Md5Init comes first, then any number of Md5Update calls, then Md5Final, which pads
 * by calling Md5Update and clears the context, so the next message needs Md5Init again.
 * Md5Transform folds one 64-byte block at a time into the state.
 */
#include "lib/md5.h"

#include "lib/strsup.h"

#include <cstring>

// The algorithm exactly as RFC 1321 gives it: four rounds of sixteen steps over
// a block read as sixteen little-endian words, with the RFC's shift amounts and
// sine-derived constants.

namespace {

uint32_t RotateLeft(uint32_t x, unsigned n) {
  // n must lie between 1 and 31, because a shift by 32 is undefined; the steps below use 4 to 23.
  return (x << n) | (x >> (32 - n));
}

uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
  // A bitwise choice: where x has a 1 the result takes the bit of y, elsewhere that of z.
  return (x & y) | (~x & z);
}
uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
  // The same kind of choice with z as the selector: a 1 takes the bit of x, a 0 that of y.
  return (x & z) | (y & ~z);
}
uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
  return x ^ y ^ z;
}
uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
  return y ^ (x | ~z);
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s).
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned s, uint32_t t) {
  // The sums rely on unsigned arithmetic wrapping modulo 2^32.
  a = b + RotateLeft(a + Fn(b, c, d) + x + t, s);
}

uint32_t LoadLE32(const uint8_t* p) {
  // Building the word from bytes gives the same value on any host and needs no alignment, so
  // Md5Update can pass pointers into the caller's data. The bytes 01 02 00 00 give 0x201. Widening
  // before the shift keeps p[3] << 24 out of signed arithmetic.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

} // namespace

void Md5Init(Md5Context* pContext) {
  pContext->count[0] = 0;
  pContext->count[1] = 0;
  pContext->state[0] = 0x67452301;
  pContext->state[1] = 0xefcdab89;
  pContext->state[2] = 0x98badcfe;
  pContext->state[3] = 0x10325476;
}

void Md5Update(Md5Context* pContext, const void* pData, uint32_t nLength) {
  // Returning before pData is used lets an empty piece come with a null pointer.
  if (nLength == 0)
    return;
  const uint8_t* pIn = static_cast<const uint8_t*>(pData);
  // Bytes already waiting in the buffer.
  uint32_t nIndex = (pContext->count[0] >> 3) & (kMd5BlockSize - 1);

  // The bit count is 64 bits wide in two words; carry into the high word.
  uint32_t nBitsLow = nLength << 3;
  // nIndex had to be taken before this addition, since it is derived from the old count.
  pContext->count[0] += nBitsLow;
  // A sum smaller than what was added has wrapped: 0xfffffff8 plus 16 gives 8, so one is carried.
  if (pContext->count[0] < nBitsLow)
    pContext->count[1]++;
  // These are the three bits that nLength << 3 pushed out: a length of 0x20000000 adds 0 to the
  // low word and 1 here.
  pContext->count[1] += nLength >> 29;

  uint32_t nRoom = kMd5BlockSize - nIndex;
  uint32_t i = 0;
  // With 60 bytes waiting and 100 arriving, nRoom is 4: the buffer is completed and transformed,
  // one block is taken straight from the input, and the last 32 bytes are kept.
  if (nLength >= nRoom) {
    std::memcpy(&pContext->buffer[nIndex], pIn, nRoom);
    Md5Transform(pContext->state, pContext->buffer);
    for (i = nRoom; i + kMd5BlockSize - 1 < nLength; i += kMd5BlockSize)
      Md5Transform(pContext->state, &pIn[i]);
    nIndex = 0;
  }
  // Stores the tail, which is always shorter than the free room. If no block was completed, i is 0
  // and the piece is appended at nIndex.
  std::memcpy(&pContext->buffer[nIndex], &pIn[i], nLength - i);
}

void Md5Final(uint8_t pDigest[kMd5DigestSize], Md5Context* pContext) {
  // Padding: one 1 bit, then 0 bits up to 56 bytes modulo 64, then the
  // message length in bits as a 64-bit little-endian number.
  static const uint8_t aPadding[kMd5BlockSize] = {0x80};
  uint8_t aBits[8];
  // The length must be saved before padding, because the Md5Update calls below add the padding to
  // the count as well.
  StoreLE32(&aBits[0], pContext->count[0]);
  StoreLE32(&aBits[4], pContext->count[1]);

  uint32_t nIndex = (pContext->count[0] >> 3) & (kMd5BlockSize - 1);
  // Between 1 and 64 bytes, so the 1 bit always fits. With 3 bytes waiting it is 53, and 3 + 53 +
  // 8 fills one block; with 56 it is 64, which runs into a second block.
  uint32_t nPad = nIndex < 56 ? 56 - nIndex : 120 - nIndex;
  Md5Update(pContext, aPadding, nPad);
  // These eight bytes complete the block, so the state is final when this call returns.
  Md5Update(pContext, aBits, 8);

  for (unsigned i = 0; i < 4; i++)
    StoreLE32(&pDigest[4 * i], pContext->state[i]);
  std::memset(pContext, 0, sizeof(*pContext));
}

void Md5Transform(uint32_t pState[4], const uint8_t pBlock[kMd5BlockSize]) {
  uint32_t a = pState[0];
  uint32_t b = pState[1];
  uint32_t c = pState[2];
  uint32_t d = pState[3];
  uint32_t x[16];
  for (unsigned i = 0; i < 16; i++)
    x[i] = LoadLE32(&pBlock[4 * i]);

  // Round 1
  Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
  // The roles rotate: the variable just computed serves as b in the next step, and four steps
  // renew all four.
  Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
  Step<F>(c, d, a, b, x[2], 17, 0x242070db);
  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
  Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
  Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
  Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
  Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
  Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
  Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
  Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

  // Round 2
  Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
  // This round takes the words five apart modulo 16: 1, 6, 11, 0 and so on.
  Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
  Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
  Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
  Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
  Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
  Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
  Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
  Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round 3
  Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
  // Here the words are three apart, starting at 5.
  Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
  Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
  Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
  Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
  Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
  Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
  Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
  Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round 4
  Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
  // Here they are seven apart, starting at 0.
  Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
  Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
  Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
  Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
  Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
  Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
  Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding to the old state, rather than replacing it, chains this block to those before it.
  pState[0] += a;
  pState[1] += b;
  pState[2] += c;
  pState[3] += d;
}

AString AString::Md5Hex() const {
  Md5Context ctx;
  Md5Init(&ctx);
  // Hashes exactly nLength bytes, so a NUL inside the text counts and the terminator does not.
  Md5Update(&ctx, pText, static_cast<uint32_t>(nLength));
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &ctx);

  static const char szDigits[] = "0123456789abcdef";
  char szHex[2 * kMd5DigestSize + 1];
  for (unsigned i = 0; i < kMd5DigestSize; i++) {
    // The high half comes first: 0x3a becomes "3a".
    szHex[2 * i] = szDigits[digest[i] >> 4];
    szHex[2 * i + 1] = szDigits[digest[i] & 0x0f];
  }
  szHex[2 * kMd5DigestSize] = '\0';
  return AString(szHex);
}
