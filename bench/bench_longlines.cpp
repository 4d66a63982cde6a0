// Lines of 1 MB from outside files: a status line of a recording, a device-types line, a
// rules line read in, and one rules pass over it.
//
// Each case reports the time for the one line; the two sizes (256 KB and 1 MB) show whether
// the cost grows with the line's length or with its square.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>

#include "bench/BenchDevices.h"
#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceTypeTable.h"
#include "comms/PanelInfo.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"

namespace {

// Words of the form "<word> " repeated until the text holds nBytes.
std::string Repeated(const std::string& sWord, size_t nBytes) {
  std::string s;
  s.reserve(nBytes + sWord.size());
  while (s.size() < nBytes)
    s += sWord;
  return s;
}

// A system line: two unit lists and unknown words, with the "devtype" at its end.
void BM_LongStatusLine(benchmark::State& State) {
  const size_t nBytes = size_t(State.range(0));
  const std::string sList = Repeated("17 ", nBytes / 3);
  const AString Line(("0 0 bcpending \"" + sList + "\" security 3 \"" + sList + "\" " +
                      Repeated("wibble ", nBytes / 3) + "devtype 0 network 9")
                         .c_str());
  PanelInfo Info;
  const std::unique_ptr<UnitStatus> pBase(NewDefaultStatus(5));
  for (auto _ : State) {
    std::unique_ptr<UnitStatus> pStatus(
        UnitStatus::ParseLine(pBase.get(), &Info, ADateTime(), Line));
    benchmark::DoNotOptimize(pStatus.get());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Line.nLength);
}
BENCHMARK(BM_LongStatusLine)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A device-types line whose parts are long and whose poll part is mostly comments.
void BM_LongDeviceLine(benchmark::State& State) {
  const size_t nBytes = size_t(State.range(0));
  const AString Line(("0x10 a,b (Alarm:A, " + Repeated("x", nBytes / 4) + ") (" +
                      Repeated("Tamper:T, ", nBytes / 4) + ") () (" + Repeated("[c] ", nBytes / 2) +
                      "2.5) Name")
                         .c_str());
  for (auto _ : State)
    benchmark::DoNotOptimize(DeviceTypeTable::ParseLine(Line));
  State.SetBytesProcessed(int64_t(State.iterations()) * Line.nLength);
}
BENCHMARK(BM_LongDeviceLine)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Keeps 32 learnt devices for the rules pass.
class DevicesReceiver : public CommsReceiver {
public:
  DevicesReceiver() {
    for (unsigned n = 1; n <= 32; n++)
      apUnits[n].reset(NewBenchDevice(n));
  }
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    return nUnit <= 32 ? apUnits[nUnit].get() : nullptr;
  }
  std::unique_ptr<UnitStatus> apUnits[33];
};

// One "where" line of nBytes of terms that every device satisfies, so that a pass tests
// every term for every device and sends nothing.
AString LongRules(size_t nBytes) {
  return AString(("where " + Repeated("dev!=40 ", nBytes) + "\nmode 1 else _\n").c_str());
}

void BM_LongRulesLineRead(benchmark::State& State) {
  BenchScratchFolder();
  const AString Rules = LongRules(size_t(State.range(0)));
  CommsEngine Engine(nullptr, 0);
  for (auto _ : State) {
    Engine.ClearRules();
    benchmark::DoNotOptimize(Engine.ReadRulesText(Rules));
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Rules.nLength);
}
BENCHMARK(BM_LongRulesLineRead)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LongRulesLinePass(benchmark::State& State) {
  BenchScratchFolder();
  DevicesReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  if (!Engine.ReadRulesText(LongRules(size_t(State.range(0))))) {
    State.SkipWithError("the rules do not read");
    return;
  }
  for (auto _ : State)
    Engine.ApplyDeviceRules(false);
  Engine.SetReceiver(nullptr);
}
BENCHMARK(BM_LongRulesLinePass)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
