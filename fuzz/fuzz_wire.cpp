// The wire parser, fed through the engine: the input arrives on an in-memory channel in
// uneven pieces while the engine ticks on the test clock and polls, resends and times out
// as it would against a panel.  Once the bytes are used up the peer either stays silent or
// drops the connection, which the engine must report.  Input: a control byte, then the
// bytes from the panel.

#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpEngineFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize == 0)
    return 0;
  const uint8_t nControl = pData[0];
  g_Feed = {pData + 1, nSize - 1, nControl, (nControl & 1) != 0, nullptr};
  SetTestTickCount(5000000u + nControl * 1000u);
  {
    FuzzReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    FUZZ_CHECK(Engine.Connect(AString("fuzz://panel")));
    // Steps of 1 to 64 ms while bytes come, then long ones so the time-outs run.
    const uint32_t nStep = (nControl >> 2) % 64 + 1;
    size_t nTicks = 0;
    while (Engine.IsConnected() && nTicks < 4 * nSize + 64) {
      Engine.Tick();
      FUZZ_CHECK(Engine.nRxCount <= Engine.nRxCapacity);
      AdvanceTestTickCount(FeedUsedUp() ? 700u : nStep);
      nTicks++;
    }
    FUZZ_CHECK(Receiver.newest.size() <= 65);
    if (nControl & 1) {
      // A peer that went away is noticed and reported once.
      FUZZ_CHECK(!Engine.IsConnected());
      FUZZ_CHECK(Receiver.nLost == 1);
    }
    Engine.Close();
    FUZZ_CHECK(!Engine.IsConnected());
    Engine.SetReceiver(nullptr);
  }
  ClearTestTickCount();
  return 0;
}
