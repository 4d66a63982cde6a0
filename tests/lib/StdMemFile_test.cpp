#include "lib/StdMemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/strsup.h"

namespace {

std::string Contents(const AStdMemFile& Memory) {
  return std::string(reinterpret_cast<const char*>(Memory.GetData()), Memory.GetLength());
}

TEST(StdMemFile, GrowsByTheStepAndKeepsTerminator) {
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("w"));
  EXPECT_EQ(Memory.GetCapacity(), 256u);
  const std::string sData(300, 'x');
  EXPECT_EQ(Memory.WriteRaw(sData.data(), 300), 300);
  EXPECT_EQ(Memory.GetCapacity(), 557u); // 301 needed + a step of 256
  EXPECT_EQ(Memory.GetLength(), 300u);
  EXPECT_EQ(Memory.GetData()[300], 0);
  EXPECT_EQ(Memory.GetText().nLength, 300);
}

// Opening with data must leave room for the 0 byte kept after the data, or
// the first write over the copy stores it past the block.
TEST(StdMemFile, WritingOverInitialDataStaysInsideBlock) {
  struct Case {
    const char* pszMode;
    const char* pszWrite;
    const char* pszWant;
    int nTell;
  } const aCases[] = {
      {"w", "ab", "abcde", 2}, // "w" keeps the data and writes over it from the start
      {"w", "abcdefg", "abcdefg", 7},
      {"a", "xyz", "12345xyz", 8}, // "a" appends after it
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszMode) + " " + c.pszWrite);
    AStdMemFile Memory;
    ASSERT_TRUE(Memory.Open(c.pszMode, c.pszMode[0] == 'a' ? "12345" : "12cde", 5));
    EXPECT_GT(Memory.GetCapacity(), Memory.GetLength());
    const int n = static_cast<int>(strlen(c.pszWrite));
    EXPECT_EQ(Memory.WriteRaw(c.pszWrite, static_cast<uint32_t>(n)), n);
    EXPECT_EQ(Contents(Memory), c.pszWant);
    EXPECT_LT(Memory.GetLength(), Memory.GetCapacity());
    EXPECT_EQ(Memory.GetData()[Memory.GetLength()], 0);
    EXPECT_EQ(Memory.Tell(), c.nTell);
  }
}

TEST(StdMemFile, ReadOnlyView) {
  const char aData[] = {'a', 'b', 0, 'c'};
  AStdMemFile Memory;
  EXPECT_FALSE(Memory.Open("r")); // a view needs data
  EXPECT_FALSE(Memory.Open("r", aData, 0));
  ASSERT_TRUE(Memory.Open("rw", aData, 4));                             // 'r' wins: still a view
  EXPECT_EQ(Memory.GetData(), reinterpret_cast<const uint8_t*>(aData)); // not copied
  EXPECT_EQ(Memory.WriteRaw("x", 1), -1);
  EXPECT_EQ(Memory.PutC('x'), -1);
  EXPECT_STREQ(Memory.GetText().pText, "ab"); // up to the first 0 byte
  char aBuffer[8] = {};
  EXPECT_EQ(Memory.ReadRaw(aBuffer, 8), 4);
  EXPECT_EQ(Memory.ReadRaw(aBuffer, 8), 0);
  EXPECT_TRUE(Memory.IsEOF());
  EXPECT_FALSE(Memory.Open("w")); // already open: the view stays
  EXPECT_EQ(Memory.GetData(), reinterpret_cast<const uint8_t*>(aData));
}

TEST(StdMemFile, GetTextNeverReadsPastAView) {
  const char aData[3] = {'x', 'y', 'z'}; // no terminator
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("r", aData, 3));
  EXPECT_EQ(Memory.GetText(), "xyz");
  AStdMemFile Closed;
  EXPECT_EQ(Closed.GetText().nLength, 0);
}

TEST(StdMemFile, Seek) {
  // Over the 10 bytes "0123456789", starting at nStart.
  struct Case {
    int32_t nStart, nOffset;
    int nWhence, nWant, nTell;
  } const aCases[] = {
      {10, -1, 2, 0, 9},    {10, 1, 2, -1, 10}, // past the end: refused, position kept
      {10, -11, 1, -1, 10},                     // before the start
      {10, -10, 1, 0, 0},   {3, 4, 1, 0, 7},
      {3, 10, 0, 0, 10}, // the end itself is a valid position
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nStart << " " << c.nOffset << " " << c.nWhence);
    AStdMemFile Memory;
    ASSERT_TRUE(Memory.Open("r", "0123456789", 10));
    ASSERT_EQ(Memory.Seek(c.nStart, 0), 0);
    EXPECT_EQ(Memory.Seek(c.nOffset, c.nWhence), c.nWant);
    EXPECT_EQ(Memory.Tell(), c.nTell);
  }
}

TEST(StdMemFile, ClosedAndModes) {
  AStdMemFile Memory;
  EXPECT_FALSE(Memory.Open("x"));
  EXPECT_FALSE(Memory.IsOpen());
  char c;
  EXPECT_EQ(Memory.ReadRaw(&c, 1), -1);
  EXPECT_EQ(Memory.WriteRaw(&c, 1), -1);
  EXPECT_EQ(Memory.Seek(0, 0), -1);
  EXPECT_EQ(Memory.Tell(), -1);
  EXPECT_EQ(Memory.Flush(), -1);
  EXPECT_EQ(Memory.IsEOF(), 0);
  ASSERT_TRUE(Memory.Open("w"));
  EXPECT_EQ(Memory.Flush(), 0);
  EXPECT_EQ(Memory.Close(), 0);
  EXPECT_EQ(Memory.GetCapacity(), 0u);
}

TEST(StdMemFile, TextAndItemsThroughTheChannel) {
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("w"));
  EXPECT_EQ(Memory.Printf("%s=%d\n", "rate", 50), 8);
  EXPECT_TRUE(Memory.WriteBE(uint32_t(0x01020304)));
  Memory.Rewind();
  char aLine[16];
  ASSERT_NE(Memory.GetS(aLine, sizeof(aLine)), nullptr);
  EXPECT_STREQ(aLine, "rate=50"); // the base line read drops the line feed
  uint32_t nValue = 0;
  EXPECT_TRUE(Memory.ReadBE(nValue));
  EXPECT_EQ(nValue, 0x01020304u);
}

// At the end of a seekable channel a partial item is put back, not dropped.
TEST(StdMemFile, PartialItemAtEndIsPutBack) {
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("r", "0123456789", 10));
  char aBuffer[12] = {};
  EXPECT_EQ(Memory.ReadItems(aBuffer, 4, 3, SWAP_NATIVE), 2);
  EXPECT_EQ(Memory.Tell(), 8);
  EXPECT_EQ(Memory.ReadBytes(aBuffer, 4), 2);
  EXPECT_EQ(std::string(aBuffer, 2), "89");
}

TEST(StdMemFile, TypeIds) {
  AStdMemFile Memory;
  EXPECT_EQ(Memory.GetType(), AStdMemFile::nTypeId);
  EXPECT_TRUE(Memory.IsType(AStdMemFile::nTypeId));
  EXPECT_TRUE(Memory.IsType(AStdData::nTypeId));
  EXPECT_TRUE(Memory.IsType(ANodeType::nTypeId));
  EXPECT_FALSE(Memory.IsType(AString::nTypeId));
}

TEST(StdMemFileDeathTest, SeekWithUnknownWhence) {
  AStdMemFile Memory;
  ASSERT_TRUE(Memory.Open("w"));
  EXPECT_DEATH(Memory.Seek(0, 3), "Assertion failed: false");
}

} // namespace
