// panel-sim: plays a simulated panel or stand-alone receiver on a loopback
// TCP port or a pseudo-terminal, for trying the monitor by hand and for
// making demonstration recordings.

#include "tests/sim/PanelSim.h"
#include "tests/sim/SimScenario.h"
#include "tests/sim/SimTransport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <poll.h>
#include <time.h>

namespace {

// Written by the signal handler and read by the main loop; volatile sig_atomic_t is the type the
// language allows for that.
volatile sig_atomic_t g_bStop = 0;

void OnSignal(int) {
  g_bStop = 1;
}

// Counts from an arbitrary start and ignores changes to the wall clock, so only differences mean
// anything. For example, 12 s and 345678901 ns give 12345.
uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void Usage(FILE* f) {
  fputs("usage: panel-sim [--kind plain|extended|receiver] [--population NAME|FILE]\n"
        "                 [--scenario NAME|FILE] [--tcp PORT | --pty] [--duration SECONDS]\n"
        "                 [--faults PER-MILLE [--seed N]] [--quiet]\n"
        "       panel-sim --show NAME\n"
        "Plays a panel on 127.0.0.1:PORT (0 lets the system choose; the default) or on\n"
        "a pseudo-terminal, and prints where. Built-in populations: house, extended,\n"
        "receiver. Built-in scenarios: house-demo, extended-demo. --show prints a\n"
        "built-in population or scenario as a starting point for a file of your own.\n",
        f);
}

// False only when the file can't be opened; an empty file gives an empty text and counts as read.
bool ReadTextFile(const std::string& sPath, std::string* pText) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  *pText = ss.str();
  return true;
}

// A built-in name, else a file.
bool ResolveText(const std::string& sName, const char* (*pBuiltin)(const std::string&),
                 std::string* pText) {
  // The built-in name wins over a file of the same name; a path such as ./house reaches the file.
  if (const char* psz = pBuiltin(sName)) {
    *pText = psz;
    return true;
  }
  return ReadTextFile(sName, pText);
}

// Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "010" reads as 8. Empty
// text, trailing characters, overflow and values above nMax are refused, and *pValue then keeps
// its old value.
bool ReadUnsigned(const char* psz, unsigned long nMax, unsigned long* pValue) {
  // strtoul sets errno on overflow but doesn't clear it on success, so a stale error would make a
  // good number look bad.
  errno = 0;
  char* pEnd = nullptr;
  unsigned long n = strtoul(psz, &pEnd, 0);
  if (*psz == 0 || *psz == '-' || *pEnd != 0 || errno != 0 || n > nMax) {
    return false;
  }
  *pValue = n;
  return true;
}

} // namespace

// Reads the arguments, then the scenario, then the population, because a scenario may name the
// population to use. After that it builds the panel, opens the channel and loops until a signal,
// the time limit or a closed line. The exit status is 2 for unusable arguments, 1 when a text or
// the channel can't be had, and 0 otherwise.
int main(int argc, char** argv) {
  std::string sKind, sPopulation, sScenario;
  bool bPty = false, bQuiet = false;
  unsigned long nPort = 0, nDuration = 0, nFaults = 0, nSeed = 1;
  for (int i = 1; i < argc; i++) {
    std::string sArg = argv[i];
    // Options that take a value are tested after this check, so argv[i + 1] exists wherever they
    // read it.
    bool bHasValue = i + 1 < argc;
    bool bOk = true;
    if (sArg == "--help" || sArg == "-h") {
      Usage(stdout);
      return 0;
    } else if (sArg == "--pty") {
      bPty = true;
    } else if (sArg == "--quiet") {
      bQuiet = true;
    } else if (!bHasValue) {
      bOk = false;
    } else if (sArg == "--show") {
      const char* psz = BuiltinSimPopulation(argv[i + 1]);
      psz = psz ? psz : BuiltinSimScenario(argv[i + 1]);
      if (!psz) {
        fprintf(stderr, "panel-sim: nothing built in is called '%s'\n", argv[i + 1]);
        return 2;
      }
      fputs(psz, stdout);
      return 0;
    } else if (sArg == "--kind") {
      sKind = argv[++i];
    } else if (sArg == "--population") {
      sPopulation = argv[++i];
    } else if (sArg == "--scenario") {
      sScenario = argv[++i];
    } else if (sArg == "--tcp") {
      bOk = ReadUnsigned(argv[++i], 65535, &nPort);
    } else if (sArg == "--duration") {
      bOk = ReadUnsigned(argv[++i], 864000, &nDuration);
    } else if (sArg == "--faults") {
      bOk = ReadUnsigned(argv[++i], 1000, &nFaults);
    } else if (sArg == "--seed") {
      bOk = ReadUnsigned(argv[++i], 0xFFFFFFFFul, &nSeed);
    } else {
      bOk = false;
    }
    // sArg still holds the option after i has moved on to its value, so the message names the
    // option.
    if (!bOk) {
      fprintf(stderr, "panel-sim: bad argument '%s'\n", sArg.c_str());
      Usage(stderr);
      return 2;
    }
  }

  std::string sError, sText;
  SimScenario scenario;
  bool bScenario = !sScenario.empty();
  if (bScenario) {
    if (!ResolveText(sScenario, BuiltinSimScenario, &sText)) {
      fprintf(stderr, "panel-sim: no scenario '%s': %s\n", sScenario.c_str(), strerror(errno));
      return 1;
    }
    if (!ParseSimScenario(sText, &scenario, &sError)) {
      fprintf(stderr, "panel-sim: scenario '%s', %s\n", sScenario.c_str(), sError.c_str());
      return 1;
    }
    // A population given on the command line takes precedence over the scenario's own.
    if (sPopulation.empty()) {
      sPopulation = scenario.sPopulation;
    }
  }
  if (sPopulation.empty()) {
    if (sKind.empty() || sKind == "plain") {
      sPopulation = "house";
    } else if (sKind == "extended" || sKind == "receiver") {
      sPopulation = sKind;
    } else {
      fprintf(stderr, "panel-sim: unknown kind '%s'\n", sKind.c_str());
      return 2;
    }
  }
  if (!ResolveText(sPopulation, BuiltinSimPopulation, &sText)) {
    fprintf(stderr, "panel-sim: no population '%s': %s\n", sPopulation.c_str(), strerror(errno));
    return 1;
  }
  SimSetup setup;
  if (!ParseSimSetup(sText, &setup, &sError)) {
    fprintf(stderr, "panel-sim: population '%s', %s\n", sPopulation.c_str(), sError.c_str());
    return 1;
  }
  if (!sKind.empty()) {
    SimPanelKind kind = sKind == "extended"   ? SimPanelKind::Extended
                        : sKind == "receiver" ? SimPanelKind::Standalone
                                              : SimPanelKind::Plain;
    // With a population chosen, the kind doesn't alter the panel; it must agree with what the
    // population text says.
    if (kind != setup.config.kind) {
      fprintf(stderr, "panel-sim: population '%s' is not of kind '%s'\n", sPopulation.c_str(),
              sKind.c_str());
      return 2;
    }
  }

  PanelSim sim(setup);
  if (nFaults > 0) {
    sim.SetRandomFaults(uint32_t(nSeed), uint32_t(nFaults));
  }
  std::unique_ptr<SimTransport> pTransport;
  if (bPty) {
    // Kept under its own type until it is open, since Open and SlavePath aren't part of
    // SimTransport.
    auto pPty = std::make_unique<SimPtyTransport>(sim);
    if (!pPty->Open()) {
      fprintf(stderr, "panel-sim: cannot open a pseudo-terminal: %s\n", strerror(errno));
      return 1;
    }
    printf("pty %s\n", pPty->SlavePath().c_str());
    pTransport = std::move(pPty);
  } else {
    auto pTcp = std::make_unique<SimTcpTransport>(sim);
    if (!pTcp->Listen(uint16_t(nPort))) {
      fprintf(stderr, "panel-sim: cannot listen on 127.0.0.1:%lu: %s\n", nPort, strerror(errno));
      return 1;
    }
    printf("tcp 127.0.0.1:%u\n", unsigned(pTcp->Port()));
    pTransport = std::move(pTcp);
  }
  // Standard output is block-buffered when it is a pipe; without the flush, a script waiting for
  // the address would not see it while the loop runs.
  fflush(stdout);

  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  signal(SIGPIPE, SIG_IGN);

  SimScenarioPlayer player(scenario);
  uint64_t nStart = MonotonicMs(), nLast = nStart;
  bool bWasConnected = false;
  while (!g_bStop) {
    // Rebuilt on each pass, because the TCP peer's descriptor comes and goes.
    std::vector<pollfd> fds;
    for (int nFd : pTransport->PollFds()) {
      fds.push_back(pollfd{nFd, POLLIN, 0});
    }
    // The result isn't needed: input, the 10 ms timeout and an interrupting signal all lead to a
    // Pump, which finds out for itself what is ready. The timeout keeps the panel's clock moving
    // on a quiet line.
    poll(fds.data(), fds.size(), 10);
    uint64_t nNow = MonotonicMs();
    // Measured from the previous pass, so the steps add up to the real time: passes at 5 and 17 ms
    // after the start give 5 and 12.
    uint32_t nElapsed = uint32_t(nNow - nLast);
    nLast = nNow;
    if (!pTransport->Pump(nElapsed)) {
      if (!bQuiet) {
        fprintf(stderr, "panel-sim: the line was closed\n");
      }
      break;
    }
    bool bConnected = pTransport->IsPeerConnected();
    // A pseudo-terminal counts as connected for as long as it is open, so these messages would say
    // nothing about the monitor there.
    if (bConnected != bWasConnected && !bQuiet && !bPty) {
      fprintf(stderr, "panel-sim: %s\n", bConnected ? "peer connected" : "peer gone");
    }
    bWasConnected = bConnected;
    if (bScenario) {
      // Runs after Pump, so bytes that result from a scenario step go out on the next pass at the
      // earliest.
      player.Advance(sim, nElapsed);
      if (player.IsDone()) {
        if (!bQuiet) {
          fprintf(stderr, "panel-sim: scenario finished\n");
        }
        // Stops the player and keeps the message from repeating; the panel itself plays on.
        bScenario = false;
      }
    }
    // Zero means no limit. The largest duration accepted, 864000 s, makes 864000000 ms, which
    // still fits in 32 bits.
    if (nDuration != 0 && nNow - nStart >= nDuration * 1000u) {
      break;
    }
  }
  if (!bQuiet) {
    const SimStats& s = sim.Stats();
    fprintf(stderr, "panel-sim: %u requests, %u bad checksums, %u replies, %u faults\n",
            s.nRequests, s.nBadChecksums, s.nRepliesSent, s.nFaultsApplied);
  }
  return 0;
}
