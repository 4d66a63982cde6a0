// The engine's data files are read only when they are regular files: a FIFO of the name
// (here with a writer that never writes) or a device would hold start-up for good.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceStateMachine.h"
#include "comms/DeviceTypeTable.h"
#include "tests/comms/CommsTestSupport.h"
#include "tests/comms/EngineHarness.h"

namespace {

TEST(DataFileKinds, OnlyRegularFilesAreRead) {
  commstest::ScratchDir Dir;
  const commstest::IdleFifo Fifo(Dir.Path + "/data-fifo.txt");
  ASSERT_TRUE(Fifo.IsOpen());
  enginetest::UseTestSettings();
  CommsReceiver Receiver;
  CommsEngine Engine(&Receiver, 0);
  struct Case {
    const char* pszName;
    std::function<void(const AString&)> Read;
  } const aCases[] = {
      {"device types", [](const AString& Path) { EXPECT_FALSE(DeviceTypeTable::LoadFiles(Path)); }},
      {"state machines", [](const AString& Path) { StateMachineRegistry().ReadFileFrom(Path); }},
      {"device rules",
       [&](const AString& Path) { EXPECT_FALSE(Engine.ReadRulesFile(Path, true)); }},
  };
  for (const Case& c : aCases) {
    for (const std::string& sPath : {Fifo.Path, std::string("/dev/zero")}) {
      SCOPED_TRACE(std::string(c.pszName) + " from " + sPath);
      testing::internal::CaptureStderr();
      c.Read(AString(sPath.c_str()));
      const std::string sLog = testing::internal::GetCapturedStderr();
      EXPECT_NE(sLog.find("Not reading '" + sPath + "': it is not a regular file"),
                std::string::npos)
          << sLog;
    }
  }
  Engine.SetReceiver(nullptr);
  EXPECT_TRUE(commstest::LoadShippedDeviceTypes());
}

} // namespace
