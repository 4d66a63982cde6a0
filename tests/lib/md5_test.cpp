#include "lib/md5.h"

#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Hex(const uint8_t* pDigest) {
  std::string s;
  char buf[3];
  for (unsigned i = 0; i < kMd5DigestSize; i++) {
    std::snprintf(buf, sizeof(buf), "%02x", pDigest[i]);
    s += buf;
  }
  return s;
}

// Digest of a text fed in pieces of nPiece bytes (0: all at once).
std::string DigestInPieces(const std::string& text, size_t nPiece) {
  Md5Context ctx;
  Md5Init(&ctx);
  if (nPiece == 0)
    nPiece = text.size() + 1;
  for (size_t i = 0; i < text.size(); i += nPiece) {
    size_t n = std::min(nPiece, text.size() - i);
    Md5Update(&ctx, text.data() + i, static_cast<uint32_t>(n));
  }
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &ctx);
  return Hex(digest);
}

// The test suite of RFC 1321, section A.5.
struct Vector {
  const char* pszText;
  const char* pszDigest;
} const aRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

} // namespace

TEST(Md5, RfcSuite) {
  for (const Vector& v : aRfcSuite) {
    SCOPED_TRACE(v.pszText);
    EXPECT_EQ(DigestInPieces(v.pszText, 0), v.pszDigest);
    AString hex = AString(v.pszText).Md5Hex();
    EXPECT_STREQ(hex.pText, v.pszDigest);
    EXPECT_EQ(hex.nLength, 32);
  }
}

TEST(Md5, PiecesGiveTheSameDigest) {
  // Long enough to cross several block boundaries at every piece size.
  std::string text;
  for (int i = 0; i < 300; i++)
    text += static_cast<char>(i * 7 + 3);
  const std::string whole = DigestInPieces(text, 0);
  for (size_t nPiece : {1, 63, 64, 65, 127}) {
    SCOPED_TRACE(nPiece);
    EXPECT_EQ(DigestInPieces(text, nPiece), whole);
  }
  // Lengths either side of the padding boundary (55/56 bytes) and a block.
  const std::string eighty = aRfcSuite[6].pszText;
  for (size_t nLen : {55, 56, 57, 63, 64, 65}) {
    SCOPED_TRACE(nLen);
    std::string part = eighty.substr(0, nLen);
    EXPECT_EQ(DigestInPieces(part, 1), DigestInPieces(part, 0));
  }
  EXPECT_EQ(DigestInPieces(eighty.substr(0, 56), 0), "49f193adce178490e34d1b3a4ec0064c");
}

TEST(Md5, FinalWipesContext) {
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, "abc", 3);
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &ctx);
  Md5Context zero;
  std::memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof(ctx)), 0);
}

TEST(Md5, EmptyUpdateAndBitCountCarry) {
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, nullptr, 0);
  EXPECT_EQ(ctx.count[0], 0u);

  // The bit count is 64 bits wide: the low word carries into the high word.
  ctx.count[0] = 0xFFFFFFF8u;
  Md5Update(&ctx, "x", 1);
  EXPECT_EQ(ctx.count[0], 0u);
  EXPECT_EQ(ctx.count[1], 1u);
}
