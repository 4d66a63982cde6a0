#include "lib/StdData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A channel fed from a script: reads hand out at most nReadChunk bytes of
// sIn, writes take at most nWriteChunk bytes a call and nWriteBudget bytes in
// all before answering 0.
// With bKnowsQueue it reports its real queue like a serial port or socket.
class ScriptedChannel : public AStdData {
public:
  std::string sIn;
  size_t nInPos = 0;
  size_t nReadChunk = SIZE_MAX;
  bool bKnowsQueue = true;
  bool bOpen = true;
  std::string sOut;
  size_t nWriteChunk = SIZE_MAX;
  size_t nWriteBudget = SIZE_MAX;

  bool IsOpen() const override { return bOpen; }
  int BytesAvailable() override {
    if (!bOpen)
      return -1;
    return bKnowsQueue ? static_cast<int>(sIn.size() - nInPos) : INT_MAX;
  }
  int ReadRaw(void* pBuffer, uint32_t nBytes) override {
    if (!bOpen)
      return -1;
    size_t n = std::min<size_t>({nBytes, nReadChunk, sIn.size() - nInPos});
    memcpy(pBuffer, sIn.data() + nInPos, n);
    nInPos += n;
    return static_cast<int>(n);
  }
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override {
    if (!bOpen)
      return -1;
    size_t n = std::min<size_t>({nBytes, nWriteChunk, nWriteBudget});
    sOut.append(static_cast<const char*>(pBuffer), n);
    nWriteBudget -= n;
    return static_cast<int>(n);
  }
};

TEST(StdData, ByteOrderModes) {
  // Bytes 0x12 0x34 read as one unsigned 16-bit item.
  const bool bLittleHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  struct Case {
    uint32_t swap;
    uint16_t nWant;
  } const aCases[] = {
      {SWAP_NATIVE, uint16_t(bLittleHost ? 0x3412 : 0x1234)},
      {SWAP_ALWAYS, uint16_t(bLittleHost ? 0x1234 : 0x3412)},
      {SWAP_LE, 0x3412},
      {SWAP_BE, 0x1234},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.swap);
    ScriptedChannel Channel;
    Channel.sIn = "\x12\x34";
    uint16_t nValue = 0;
    ASSERT_TRUE(Channel.Read(nValue, c.swap));
    EXPECT_EQ(nValue, c.nWant);
  }
}

TEST(StdData, TypedWritesGiveTheStoredBytes) {
  struct Case {
    const char* pszName;
    std::string sWant;
    bool (*Write)(AStdData&);
  } const aCases[] = {
      {"u16 BE", std::string("\x12\x34", 2),
       [](AStdData& d) { return d.WriteBE(uint16_t(0x1234)); }},
      {"i32 LE", std::string("\xfe\xff\xff\xff", 4),
       [](AStdData& d) { return d.WriteLE(int32_t(-2)); }},
      {"u64 BE", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8),
       [](AStdData& d) { return d.WriteBE(uint64_t(0x0102030405060708ull)); }},
      {"double BE", std::string("\x3f\xf0\0\0\0\0\0\0", 8),
       [](AStdData& d) { return d.WriteBE(1.0); }},
      {"float LE", std::string("\0\0\x80\x3f", 4), [](AStdData& d) { return d.WriteLE(1.0f); }},
      {"i8 array", std::string("\x01\xff", 2),
       [](AStdData& d) {
         const int8_t a[] = {1, -1};
         return d.WriteArrayBE(a, 2) == 2;
       }},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ScriptedChannel Channel;
    ASSERT_TRUE(c.Write(Channel));
    EXPECT_EQ(Channel.sOut, c.sWant);
  }
}

TEST(StdData, TypedValuesRoundTripInEitherOrder) {
  for (uint32_t swap : {SWAP_NATIVE, SWAP_ALWAYS, SWAP_LE, SWAP_BE}) {
    SCOPED_TRACE(swap);
    ScriptedChannel Channel;
    const int16_t aShorts[3] = {-3, 0x1234, 7};
    ASSERT_TRUE(Channel.Write(int64_t(-1234567890123ll), swap));
    ASSERT_TRUE(Channel.Write(3.25, swap));
    ASSERT_EQ(Channel.WriteArray(aShorts, 3, swap), 3);
    Channel.sIn = Channel.sOut;

    int64_t nBig = 0;
    double dValue = 0;
    int16_t aBack[3] = {};
    EXPECT_TRUE(Channel.Read(nBig, swap));
    EXPECT_TRUE(Channel.Read(dValue, swap));
    EXPECT_EQ(Channel.ReadArray(aBack, 3, swap), 3);
    EXPECT_EQ(nBig, -1234567890123ll);
    EXPECT_EQ(dValue, 3.25);
    EXPECT_EQ(0, memcmp(aShorts, aBack, sizeof(aBack)));
  }
}

TEST(StdData, WriteLeavesCallersBufferAlone) {
  ScriptedChannel Channel;
  const uint8_t aItems[4] = {1, 2, 3, 4};
  EXPECT_EQ(Channel.WriteItems(aItems, 2, 2, SWAP_ALWAYS), 2);
  EXPECT_EQ(Channel.sOut, std::string("\x02\x01\x04\x03", 4));
  EXPECT_EQ(aItems[0], 1);
  EXPECT_EQ(aItems[1], 2);
}

TEST(StdData, ItemsOfSixteenBytesAreNeverReversed) {
  uint8_t aItem[16];
  for (int i = 0; i < 16; i++)
    aItem[i] = static_cast<uint8_t>(i);
  ScriptedChannel Channel;
  ASSERT_EQ(Channel.WriteItems(aItem, 16, 1, SWAP_ALWAYS), 1);
  EXPECT_EQ(0, memcmp(Channel.sOut.data(), aItem, 16));
  Channel.sIn = Channel.sOut;
  uint8_t aBack[16] = {};
  ASSERT_EQ(Channel.ReadItems(aBack, 16, 1, SWAP_ALWAYS), 1);
  EXPECT_EQ(0, memcmp(aBack, aItem, 16));
}

// An item still arriving on a stream channel stays unread until whole.
TEST(StdData, StreamReadLeavesPartialItemUnread) {
  ScriptedChannel Channel;
  Channel.sIn = "ABCDEFGHIJ";
  char aBuffer[12] = {};
  EXPECT_EQ(Channel.ReadItems(aBuffer, 4, 3, SWAP_NATIVE), 2);
  EXPECT_EQ(std::string(aBuffer, 8), "ABCDEFGH");
  EXPECT_EQ(Channel.BytesAvailable(), 2);

  uint32_t nValue = 0;
  EXPECT_FALSE(Channel.ReadBE(nValue)); // only 2 of 4 bytes there
  Channel.sIn += "KL";
  ASSERT_TRUE(Channel.ReadBE(nValue));
  EXPECT_EQ(nValue, 0x494a4b4cu); // "IJKL"
}

// A channel that does not know its queue but delivers in small pieces: the
// rest of the item is read on, not dropped.
TEST(StdData, ReadCompletesItemDeliveredInPieces) {
  ScriptedChannel Channel;
  Channel.bKnowsQueue = false;
  Channel.nReadChunk = 3;
  Channel.sIn = std::string("\x00\x00\x01\x02\x00\x00\x00\x05", 8);
  uint32_t aItems[2] = {};
  ASSERT_EQ(Channel.ReadArrayBE(aItems, 2), 1); // a piece of 3, then the rest of item 1
  ASSERT_EQ(Channel.ReadArrayBE(aItems + 1, 1), 1);
  EXPECT_EQ(aItems[0], 0x102u);
  EXPECT_EQ(aItems[1], 5u);
}

// A channel that takes only part of an item: the item counts as written and
// its rest goes out ahead of later output, so no byte is lost or repeated.
TEST(StdData, TornWriteSendsRestBeforeNewOutput) {
  ScriptedChannel Channel;
  Channel.nWriteBudget = 3;
  EXPECT_TRUE(Channel.WriteBE(uint32_t(0x41424344)));
  EXPECT_EQ(Channel.sOut, "ABC");

  EXPECT_EQ(Channel.PutC('x'), -1); // the rest is still stuck
  EXPECT_EQ(Channel.sOut, "ABC");

  Channel.nWriteBudget = SIZE_MAX;
  EXPECT_TRUE(Channel.WriteBE(uint16_t(0x4546)));
  EXPECT_EQ(Channel.PutS("G"), 1);
  EXPECT_EQ(Channel.sOut, "ABCDEFG");
}

TEST(StdData, TornWriteIsFinishedWhileChannelTakesBytes) {
  // Accepts one byte per call: each item is pushed out whole.
  class OneByteChannel : public ScriptedChannel {
  public:
    int WriteRaw(const void* pBuffer, uint32_t nBytes) override {
      return ScriptedChannel::WriteRaw(pBuffer, nBytes > 0 ? 1 : 0);
    }
  } Channel;
  const uint16_t aItems[2] = {0x4142, 0x4344};
  EXPECT_EQ(Channel.WriteArrayBE(aItems, 2), 1); // one whole item per call
  EXPECT_EQ(Channel.WriteArrayBE(aItems + 1, 1), 1);
  EXPECT_EQ(Channel.sOut, "ABCD");
}

TEST(StdData, FullyCallsAgainUntilDoneOrStopped) {
  ScriptedChannel In;
  In.sIn = "abcdefg";
  In.nReadChunk = 2;
  char aBuffer[8] = {};
  EXPECT_EQ(In.ReadFully(aBuffer, 5), 5u);
  EXPECT_EQ(std::string(aBuffer, 5), "abcde");
  EXPECT_EQ(In.ReadFully(aBuffer, 5), 2u); // the rest, then nothing more comes

  ScriptedChannel Out;
  Out.nWriteChunk = 3;
  Out.nWriteBudget = 8;
  EXPECT_TRUE(Out.WriteFully("abcde", 5));
  EXPECT_FALSE(Out.WriteFully("fghij", 5)); // takes "fgh", then nothing more
  EXPECT_EQ(Out.sOut, "abcdefgh");
  EXPECT_TRUE(Out.WriteFully("", 0));
}

TEST(StdData, GetSLines) {
  struct Case {
    const char* pszIn;
    int nSize;
    const char* pszWant;
    bool bNull;
  } const aCases[] = {
      {"ab\ncd", 10, "ab", false}, {"ab\r\n", 10, "ab\r", false}, // carriage returns are kept
      {"\nab", 10, "", true},                                     // an empty line answers null
      {"", 10, "", true},                                         // so does the end of the data
      {"abcdef", 4, "abc", false},                                // at most size - 1 bytes
      {"abc", 1, "", true},                                       // no room: empty, null
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    ScriptedChannel Channel;
    Channel.sIn = c.pszIn;
    char aBuffer[16];
    memset(aBuffer, 'z', sizeof(aBuffer));
    char* pResult = Channel.GetS(aBuffer, c.nSize);
    EXPECT_EQ(pResult == nullptr, c.bNull);
    EXPECT_STREQ(aBuffer, c.pszWant);
  }
}

TEST(StdData, CharactersAndSkips) {
  ScriptedChannel Channel;
  Channel.sIn = std::string("\xff") + std::string(5000, 'a') + "b";
  EXPECT_EQ(Channel.GetC(), 255);
  EXPECT_EQ(Channel.Seek(0, 0), -1); // only forward skips
  EXPECT_EQ(Channel.Seek(-1, 1), -1);
  EXPECT_EQ(Channel.Seek(5000, 1), 0);
  EXPECT_EQ(Channel.GetC(), 'b');
  EXPECT_EQ(Channel.GetC(), -1);
  EXPECT_EQ(Channel.Seek(1, 1), -1); // nothing left to skip: no spinning
}

TEST(StdData, Printf) {
  ScriptedChannel Channel;
  EXPECT_EQ(Channel.Printf("%s", ""), 0);
  EXPECT_EQ(Channel.Printf("%d-%s", 42, "x"), 4);
  EXPECT_EQ(Channel.sOut, "42-x");
}

TEST(StdData, BaseAndClosedChannelsFail) {
  AStdData Base;
  ScriptedChannel Closed;
  Closed.bOpen = false;
  for (AStdData* pChannel : {&Base, static_cast<AStdData*>(&Closed)}) {
    char aBuffer[4] = {'z', 'z', 0, 0};
    uint32_t nValue = 0;
    EXPECT_EQ(pChannel->BytesAvailable(), -1);
    EXPECT_EQ(pChannel->BytesPending(), -1);
    EXPECT_EQ(pChannel->ReadRaw(aBuffer, 4), -1);
    EXPECT_EQ(pChannel->WriteBytes(aBuffer, 4), -1);
    EXPECT_FALSE(pChannel->ReadLE(nValue));
    EXPECT_EQ(pChannel->GetC(), -1);
    EXPECT_EQ(pChannel->PutC('a'), -1);
    EXPECT_EQ(pChannel->GetS(aBuffer, 4), nullptr);
    EXPECT_EQ(pChannel->Printf("x"), -1);
  }
  EXPECT_EQ(Base.Close(), -1);
  EXPECT_EQ(Base.Tell(), -1);
  EXPECT_EQ(Base.Flush(), -1);
}

TEST(StdData, TypeIds) {
  ScriptedChannel Channel;
  EXPECT_EQ(Channel.GetType(), AStdData::nTypeId);
  EXPECT_TRUE(Channel.IsType(AStdData::nTypeId));
  EXPECT_TRUE(Channel.IsType(ANodeType::nTypeId));
}

TEST(StdDataDeathTest, SwapModeOutOfRange) {
  ScriptedChannel Channel;
  Channel.sIn = "abcd";
  uint8_t aBuffer[4];
  EXPECT_DEATH(Channel.ReadItems(aBuffer, 2, 2, 4), "swap < NUMBEROF\\(SwapNeeded\\)");
  EXPECT_DEATH(Channel.WriteItems(aBuffer, 2, 2, 4), "swap < NUMBEROF\\(SwapNeeded\\)");
}

// The read happens first and the swap mode is checked on what it brought: the bytes a read
// takes from the channel are gone when the check aborts.  The dying child tells the parent
// through a pipe that it read.
TEST(StdDataDeathTest, SwapModeIsCheckedAfterTheRead) {
  int aPipe[2];
  ASSERT_EQ(pipe(aPipe), 0);
  struct TellingChannel : ScriptedChannel {
    int nTellFd = -1;
    int ReadRaw(void* pBuffer, uint32_t nBytes) override {
      if (write(nTellFd, "r", 1) != 1)
        return -1;
      return ScriptedChannel::ReadRaw(pBuffer, nBytes);
    }
  } Channel;
  Channel.nTellFd = aPipe[1];
  Channel.sIn = "abcd";
  uint8_t aBuffer[4];
  EXPECT_DEATH(Channel.ReadItems(aBuffer, 2, 2, 4), "swap < NUMBEROF\\(SwapNeeded\\)");
  close(aPipe[1]);
  char c = 0;
  EXPECT_EQ(read(aPipe[0], &c, 1), 1) << "the child aborted before it read";
  close(aPipe[0]);
}

} // namespace
