// Reading a long state-machines file at start-up: every line gives the same machine one more
// device type, all 256 over and over; or every line names a machine of its own.
//
// Each case reports the time for the whole file; the three sizes show whether the cost grows
// with the number of lines or with its square.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/BenchDevices.h"
#include "comms/DeviceStateMachine.h"

namespace {

// The file of nLines lines, written once per size and kind.
std::string AssignmentsFile(int64_t nLines, bool bNames) {
  const std::string sPath = BenchScratchFolder() + "/state-machines-" + (bNames ? "names-" : "") +
                            std::to_string(nLines) + ".txt";
  if (access(sPath.c_str(), R_OK) == 0)
    return sPath;
  FILE* pFile = std::fopen(sPath.c_str(), "w");
  if (pFile == nullptr)
    return std::string();
  for (int64_t n = 0; n < nLines; n++)
    std::fprintf(pFile, bNames ? "0x%02x Bay%lld\n" : "0x%02x Bremm ; bay %lld\n",
                 unsigned(n & 0xFF), static_cast<long long>(n));
  std::fclose(pFile);
  return sPath;
}

// Standard error goes nowhere while it lives: the reader says one line per assignment.
class QuietDiagnostics {
public:
  QuietDiagnostics() {
    std::fflush(stderr);
    nSaved = dup(STDERR_FILENO);
    const int nNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nNull >= 0) {
      dup2(nNull, STDERR_FILENO);
      close(nNull);
    }
  }
  ~QuietDiagnostics() {
    if (nSaved >= 0) {
      dup2(nSaved, STDERR_FILENO);
      close(nSaved);
    }
  }
  QuietDiagnostics(const QuietDiagnostics&) = delete;
  QuietDiagnostics& operator=(const QuietDiagnostics&) = delete;

private:
  int nSaved{-1};
};

void ReadAssignments(benchmark::State& State, bool bNames) {
  const std::string sPath = AssignmentsFile(State.range(0), bNames);
  if (sPath.empty()) {
    State.SkipWithError("the file cannot be written");
    return;
  }
  const AString Path(sPath.c_str());
  for (auto _ : State) {
    StateMachineRegistry Registry;
    const QuietDiagnostics Quiet;
    Registry.ReadFileFrom(Path);
    benchmark::DoNotOptimize(Registry.HasReadFile());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_StateMachinesFile(benchmark::State& State) {
  ReadAssignments(State, false);
}
BENCHMARK(BM_StateMachinesFile)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

void BM_StateMachinesFileOfNames(benchmark::State& State) {
  ReadAssignments(State, true);
}
BENCHMARK(BM_StateMachinesFileOfNames)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

} // namespace
