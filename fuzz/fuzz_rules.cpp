// The device-rules file: the input is read as rules text by an engine that holds a few
// device records and is connected to a silent in-memory panel, and the rules are applied
// over several passes.  Every term the text holds must also survive its stored form.
// Input: a control byte (the records' values), then the rules text.

#include <cstring>

#include "comms/DeviceRules.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpEngineFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const AString Text = In.Rest();

  // A term read, stored and read back is the same term.
  const int nWords = Text.CountWords(0);
  for (int n = 0; n < nWords && n < 64; n++) {
    RuleTerm Term;
    if (!ParseRuleTerm(Text.Words(n, 1, 0), Term))
      continue;
    RuleTerm Back;
    // The stored form ends in a blank that separates it from the next term.
    const AString Stored = FormatStoredRuleTerm(Term);
    FUZZ_CHECK(Stored.nLength > 0 && Stored.pText[Stored.nLength - 1] == ' ');
    FUZZ_CHECK(ReadStoredRuleTerm(AString(Stored.pText, Stored.nLength - 1), Back));
    FUZZ_CHECK(Back.nVariable == Term.nVariable && Back.nMask == Term.nMask &&
               Back.nMin == Term.nMin && Back.nMax == Term.nMax && Back.bLast == Term.bLast &&
               Back.bInvert == Term.bInvert);
  }

  g_Feed = {nullptr, 0, nControl, false, nullptr};
  SetTestTickCount(7000000u);
  {
    FuzzReceiver Receiver;
    CommsEngine Engine(&Receiver, 0);
    FUZZ_CHECK(Engine.Connect(AString("fuzz://rules")));
    const ADateTime Time(17000u, 0u);
    static const uint8_t aTypes[] = {0x10, 0x20, 0x40, 0x50, 0x51, 0x58, 0x70, 0xFF};
    for (unsigned nUnit = 1; nUnit <= 8; nUnit++) {
      uint8_t aPayload[UnitStatus::PayloadSize];
      memcpy(aPayload, UnitStatus::DefaultDevicePayload(), sizeof(aPayload));
      aPayload[0] = uint8_t(nUnit);
      aPayload[1] = aTypes[(nUnit + nControl) % 8];
      aPayload[2] = 0;
      aPayload[3] = uint8_t(nControl);
      aPayload[4] = uint8_t(nUnit);
      aPayload[6] = uint8_t(nControl >> (nUnit % 4)) & 0x0F; // mode
      aPayload[7] = uint8_t(nUnit == 3 ? 11 : 0);            // a repeater
      aPayload[14] = uint8_t(nControl & (1u << (nUnit % 8))) ? 1 : 0;
      Engine.HandleStatus(new UnitStatus(UnitStatus::KindDevice, &Engine.GetPanelInfo(), Time,
                                         aPayload, sizeof(aPayload)));
    }
    Engine.ReadRulesText(Text);
    for (int nPass = 0; nPass < 4 && Engine.IsConnected(); nPass++) {
      Engine.ApplyDeviceRules((nControl & 1) != 0);
      AdvanceTestTickCount(600);
      Engine.Tick();
    }
    Engine.Close();
    Engine.SetReceiver(nullptr);
  }
  ClearTestTickCount();
  return 0;
}
