// A recording played back: the input is written as a playback file and played by an engine
// whose receiver holds a record of every unit, as the main window does, and answers script
// lines: "keep" holds the line until the driver moves the playback on, "close" closes the
// engine from inside the report.  The clock runs in steps of up to minutes, so time words,
// rates, restarts and single steps all come up.  Input: a control byte, then the file.

#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzEngine.h"

namespace {

AString g_Path;

class PlaybackReceiver : public FuzzReceiver {
public:
  explicit PlaybackReceiver(const PanelInfo* pInfo) {
    const ADateTime Time(17000u, 0u);
    for (unsigned nUnit = 0; nUnit <= 64; nUnit++) {
      if (nUnit > 32 && nUnit < 49)
        continue;
      const uint8_t nKind = nUnit == 0    ? UnitStatus::KindSystem
                            : nUnit >= 49 ? UnitStatus::KindKeyfob
                                          : UnitStatus::KindDevice;
      newest[nUnit] = new UnitStatus(nKind, pInfo, Time, UnitStatus::DefaultPayload(nKind),
                                     UnitStatus::PayloadLength(nKind));
    }
  }
  int OnScriptCommand(CommsEngine* pEngine, const AString& Line) override {
    nScripts++;
    if (Line.Left(4) == "keep") {
      bKept = true;
      return ScriptKeepLine;
    }
    if (Line.Left(5) == "close") {
      pEngine->Close();
      return ScriptHandled;
    }
    return Line.Left(4) == "text" ? ScriptHandled : ScriptNotHandled;
  }
  void OnPlaybackEnded(CommsEngine*) override { nEnded++; }

  bool bKept{false};
  uint64_t nScripts{0};
  uint32_t nEnded{0};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Path = SetUpEngineFuzzing();
  g_Path += "/recording.txt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize == 0)
    return 0;
  const uint8_t nControl = pData[0];
  WriteFuzzFile(g_Path, pData + 1, nSize - 1);

  SetTestTickCount(9000000u + nControl * 1000u);
  {
    CommsEngine Engine(nullptr, 0);
    PlaybackReceiver Receiver(&Engine.panelInfo);
    Engine.SetReceiver(&Receiver);
    FUZZ_CHECK(Engine.Connect(g_Path, (nControl & 1) != 0));
    // Steps of 1 ms to about 4 minutes, fixed by the control byte.
    const uint32_t nStep = 1u << ((nControl >> 1) % 18);
    // A file that starts again at its end ("restart") plays for ever: the lines read are
    // bounded as well as the ticks, to a few times the lines the file holds, so that what an
    // input costs goes with its size.
    uint64_t nLines = 1;
    for (size_t i = 1; i < nSize; i++)
      nLines += pData[i] == '\n' ? 1 : 0;
    const uint64_t nMaxReads = 4 * nLines + 64;
    for (size_t nTicks = 0;
         Engine.IsPlaying() && nTicks < 2 * nSize + 64 && Engine.nPlaybackReads < nMaxReads;
         nTicks++) {
      Engine.Tick();
      FUZZ_CHECK(Engine.currentLine.nLength <= CommsEngine::MaxPlaybackLineLength + 1);
      FUZZ_CHECK(Engine.playbackLineBytes.capacity() <=
                 2u * (CommsEngine::MaxPlaybackLineLength + 1));
      FUZZ_CHECK(Receiver.newest.size() <= 65);
      if (Receiver.bKept && nTicks % 3 == 2) {
        Receiver.bKept = false;
        Engine.NextPlaybackLine();
      }
      AdvanceTestTickCount(nStep);
    }
    Engine.Close();
    FUZZ_CHECK(!Engine.IsPlaying());
    Engine.SetReceiver(nullptr);
  }
  ClearTestTickCount();
  return 0;
}
