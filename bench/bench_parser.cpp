// Throughput of the engine's message parser: a realistic mixed stream of an extended panel
// (device and keyfob status, system status, change reports and command replies, every
// checksum right) and a stream of pure noise.  Bytes go in as the channel reads deliver
// them, in pieces, through the receive buffer; every status record is handed to a receiver
// that keeps the newest record of each unit, as the main window does.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BenchDevices.h"
#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

class KeepNewest : public CommsReceiver {
public:
  ~KeepNewest() override {
    for (UnitStatus*& p : aNewest)
      Drop(p);
  }
  bool OnStatus(CommsEngine*, UnitStatus* pStatus) override {
    UnitStatus*& pSlot = aNewest[pStatus->IsSystem() ? 0 : pStatus->GetIndex() & 0x7F];
    Drop(pSlot);
    pSlot = pStatus;
    return true;
  }
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    return nUnit < 128 ? aNewest[nUnit] : nullptr;
  }

private:
  static void Drop(UnitStatus*& p) {
    if (p == nullptr)
      return;
    p->ReleaseStateMachine();
    delete p;
    p = nullptr;
  }
  UnitStatus* aNewest[128]{};
};

void Append(Bytes& Out, const CommsEngine& Engine, const Bytes& Message) {
  Out.insert(Out.end(), Message.begin(), Message.end());
  Out.push_back(Engine.Crc8(Message.data(), uint32_t(Message.size())));
}

// About 1 MB of what an extended panel sends while it is polled.
Bytes MixedStream(const CommsEngine& Engine) {
  Bytes Out;
  std::mt19937 Random(11);
  while (Out.size() < (1u << 20)) {
    for (uint8_t nUnit = 1; nUnit <= 32; nUnit++) {
      Bytes Device(48, 0);
      Device[0] = 'S';
      Device[1] = nUnit;
      Device[2] = 0x21;
      for (size_t i = 3; i < Device.size(); i++)
        Device[i] = uint8_t(Random());
      Append(Out, Engine, Device);
      if (nUnit % 4 == 0) {
        Bytes Keyfob(27, 0);
        Keyfob[0] = 'S';
        Keyfob[1] = uint8_t(0x31 + nUnit / 4);
        Keyfob[2] = 0x70;
        for (size_t i = 3; i < Keyfob.size(); i++)
          Keyfob[i] = uint8_t(Random());
        Append(Out, Engine, Keyfob);
      }
      if (nUnit % 8 == 0) {
        Bytes System(34, 0);
        System[0] = 'Y';
        Append(Out, Engine, System);
        Append(Out, Engine, Bytes{'C', 0, 0, 0, 0x10, 0, 0, 1});
        Append(Out, Engine, Bytes{'M', uint8_t(nUnit - 1), 3});
        Append(Out, Engine, Bytes{'T', 1});
      }
    }
  }
  return Out;
}

Bytes Noise() {
  Bytes Out(1u << 20);
  std::mt19937 Random(5);
  for (uint8_t& b : Out)
    b = uint8_t(Random());
  return Out;
}

void Feed(CommsEngine& Engine, const Bytes& Stream) {
  const uint8_t* p = Stream.data();
  size_t nLeft = Stream.size();
  while (nLeft > 0) {
    const uint32_t nPiece = nLeft < 1500 ? uint32_t(nLeft) : 1500u;
    const uint32_t nTaken = Engine.ReceiveBytes(p, nPiece);
    if (nTaken == 0) {
      // A full buffer: let the waiting rule run out.
      Engine.nLastDataTick -= CommsEngine::WaitForRestMs + 1;
      Engine.ParseReceived();
      continue;
    }
    p += nTaken;
    nLeft -= nTaken;
  }
}

void RunStream(benchmark::State& State, bool bNoise) {
  BenchScratchFolder();
  KeepNewest Receiver;
  CommsEngine Engine(&Receiver, 0);
  Engine.panelInfo.bExtended = true;
  Engine.bVersionAsked = Engine.bZoneListAsked = true;
  const Bytes Stream = bNoise ? Noise() : MixedStream(Engine);
  for (auto _ : State) {
    Feed(Engine, Stream);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Stream.size()));
}

void BM_ParseMixedStream(benchmark::State& State) {
  RunStream(State, false);
}
void BM_ParseNoise(benchmark::State& State) {
  RunStream(State, true);
}

BENCHMARK(BM_ParseMixedStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNoise)->Unit(benchmark::kMillisecond);

} // namespace
