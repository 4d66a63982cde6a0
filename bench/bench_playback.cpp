// Playback of a long recording at the highest rate, and one device-rules pass.
//
// BM_Playback plays a synthetic recording of status lines (a day of traffic at the full
// size) with the test tick moving one second per tick, so that at 1000 times real time every
// tick has far more lines due than it may play.  It reports the lines played per second of
// real time and the longest single tick; the two sizes show whether the cost of a line
// depends on the length of the file.
//
// BM_RulesPass runs 50 rules over 32 devices and reports the time of one pass per record.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <unistd.h>

#include "bench/BenchDevices.h"
#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"

namespace {

std::string ScratchFolder() {
  static bool bTypesLoaded = false;
  const std::string& sFolder = BenchScratchFolder();
  if (!bTypesLoaded) {
    bTypesLoaded = true;
    // The device types shipped beside the benchmark, as beside the program.
    char szExe[4096] = {};
    const ssize_t nLength = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    std::string sTypes = nLength > 0 ? std::string(szExe, size_t(nLength)) : std::string();
    sTypes = sTypes.substr(0, sTypes.rfind('/') + 1) + "devices.txt";
    DeviceTypeTable::LoadFiles(AString(("\"" + sTypes + "\"").c_str()));
  }
  return sFolder;
}

double ProcessCpuSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
  return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

// Keeps the newest record of every unit, with a placeholder until the unit reports.
class KeepingReceiver : public CommsReceiver {
public:
  ~KeepingReceiver() override {
    for (UnitStatus*& pStatus : apUnits) {
      delete pStatus;
      pStatus = nullptr;
    }
  }
  bool OnStatus(CommsEngine* pEngine, UnitStatus* pStatus) override {
    (void)pEngine;
    const unsigned nUnit = pStatus->IsSystem() ? 0u : pStatus->GetIndex();
    if (nUnit > 64)
      return false;
    delete apUnits[nUnit];
    apUnits[nUnit] = pStatus;
    nRecords++;
    return true;
  }
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    if (nUnit > 64)
      return nullptr;
    if (apUnits[nUnit] == nullptr)
      apUnits[nUnit] = NewDefaultStatus(nUnit);
    return apUnits[nUnit];
  }

  UnitStatus* apUnits[65] = {};
  uint64_t nRecords{0};
};

// A recording of nLines status lines, 86.4 ms apart (a day for a million lines), that opens
// with the fastest playback rate and learns the 32 devices before their contacts toggle.
std::string WriteRecording(uint32_t nLines) {
  const std::string sPath = ScratchFolder() + "/day-" + std::to_string(nLines) + ".txt";
  FILE* pFile = std::fopen(sPath.c_str(), "w");
  if (pFile == nullptr)
    return sPath;
  std::fprintf(pFile, "#title a synthetic day\n0.0 playbackrate 1000\n");
  std::fprintf(pFile, "0.0 version 1 4 2 32 1\n0.0 pladus 0 0 0 0\n");
  for (uint32_t n = 1; n <= 32; n++)
    std::fprintf(pFile, "0.000 %u serno %u devtype 0x20 mode 1 rssi -74.0 -74.0 -60.5\n", n,
                 0x100000u + n);
  for (uint32_t i = 0; i < nLines; i++) {
    const uint32_t nUnit = i % 32 + 1;
    const bool bOpen = (i / 32) % 2 == 0;
    std::fprintf(pFile, "0.086 %u data-%s 0x01%s\n", nUnit, bOpen ? "set" : "clr",
                 i % 7 == 0 ? " rssi -74.0 -74.0 -61.0" : "");
  }
  std::fclose(pFile);
  return sPath;
}

void BM_Playback(benchmark::State& State) {
  const uint32_t nLines = uint32_t(State.range(0));
  const std::string sPath = WriteRecording(nLines);
  double dLongestTickMs = 0.0;
  double dSeconds = 0.0;
  double dCpuSeconds = 0.0;
  uint64_t nRecords = 0;
  for (auto _ : State) {
    KeepingReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    SetTestTickCount(1000000u);
    if (!Engine.Connect(AString(sPath.c_str()))) {
      State.SkipWithError("cannot open the recording");
      break;
    }
    const auto Start = std::chrono::steady_clock::now();
    const double dCpuStart = ProcessCpuSeconds();
    while (Engine.IsPlaying()) {
      AdvanceTestTickCount(1000);
      const auto TickStart = std::chrono::steady_clock::now();
      Engine.Tick();
      const double dMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - TickStart)
              .count();
      if (dMs > dLongestTickMs)
        dLongestTickMs = dMs;
    }
    dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    dCpuSeconds += ProcessCpuSeconds() - dCpuStart;
    nRecords += Receiver.nRecords;
    Engine.SetReceiver(nullptr);
    ClearTestTickCount();
  }
  State.counters["lines_per_s"] = dSeconds > 0.0 ? double(nRecords) / dSeconds : 0.0;
  // The same per second of this process's CPU time, which other work on a shared machine
  // does not dilute.
  State.counters["lines_per_cpu_s"] = dCpuSeconds > 0.0 ? double(nRecords) / dCpuSeconds : 0.0;
  State.counters["longest_tick_ms"] = dLongestTickMs;
  State.counters["records"] = double(nRecords) / double(State.iterations());
}
BENCHMARK(BM_Playback)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RulesPass(benchmark::State& State) {
  ScratchFolder();
  KeepingReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  for (unsigned n = 1; n <= 32; n++) {
    Receiver.OnStatus(&Engine, NewBenchDevice(n, uint8_t(n % 2)));
  }
  // 50 rules whose results keep every device at its mode, so that every pass does the whole
  // work and sends nothing.
  AString Rules;
  for (unsigned n = 0; n < 50; n++)
    Rules.AppendF("where dev=%u-%u type=0x20 lastdata&1=0-1\nand data&1=1\nor status=0\n"
                  "mode 1 else _\n",
                  n % 32 + 1, n % 32 + 4);
  if (!Engine.ReadRulesText(Rules)) {
    State.SkipWithError("the rules do not read");
    return;
  }
  const auto Start = std::chrono::steady_clock::now();
  for (auto _ : State)
    Engine.ApplyDeviceRules(false);
  const double dUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count();
  State.counters["us_per_record"] = dUs / (double(State.iterations()) * 32.0);
  Engine.SetReceiver(nullptr);
}
BENCHMARK(BM_RulesPass)->Unit(benchmark::kMicrosecond);

} // namespace
