// The state-machines file: the input is written as the file in a private temporary folder
// and read by a registry of its own; two machine types then register, and a record of every
// device type looks for its machine.

#include <cstdlib>
#include <unistd.h>

#include "comms/DeviceStateMachine.h"
#include "comms/UnitStatus.h"
#include "fuzz/FuzzInput.h"

namespace {

AString g_Path;

DeviceStateMachine* MakeMachine(StateMachineRegistry* pRegistry, uint32_t nUnitNumber,
                                const UnitStatus& Status, int) {
  return new DeviceStateMachine(pRegistry, nUnitNumber, StateMachineRegistry::DeviceKeyOf(Status));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char szTemplate[] = "/tmp/qm-fuzz-machines-XXXXXX";
  if (mkdtemp(szTemplate) == nullptr)
    abort();
  static AString Folder(szTemplate);
  g_Path = Folder;
  g_Path += "/state-machines.txt";
  atexit([] {
    unlink(g_Path.pText);
    rmdir(Folder.pText);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  WriteFuzzFile(g_Path, pData, nSize);

  StateMachineRegistry Registry;
  Registry.ReadFileFrom(g_Path);
  FUZZ_CHECK(Registry.HasReadFile());
  Registry.Register("Bremm", MakeMachine, 1);
  Registry.Register("Other", MakeMachine, 2);

  const ADateTime Time(17000u, 0u);
  for (uint32_t nType = 0; nType < 256; nType++) {
    uint8_t aPayload[UnitStatus::PayloadSize] = {1, uint8_t(nType), 0x12, 0x34, 0x56};
    const UnitStatus Status(UnitStatus::KindDevice, nullptr, Time, aPayload, sizeof(aPayload));
    const StateMachineFactory* pFactory = Registry.FindFactory(uint8_t(nType));
    FUZZ_CHECK(Registry.HasFactoryFor(Status) == (pFactory != nullptr));
    if (pFactory != nullptr) {
      FUZZ_CHECK(pFactory->name == "Bremm" || pFactory->name == "Other");
      UnitStatus Attached(Status);
      Attached.SetStateMachine(Registry.MachineFor(nType, Status));
      FUZZ_CHECK(Attached.pStateMachine != nullptr);
    }
  }
  FUZZ_CHECK(Registry.CountInstances() == 0);
  return 0;
}
