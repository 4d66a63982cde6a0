// The remote-control lines, read through the channel opener from an in-memory channel
// that delivers the input in uneven pieces.  Input: a control byte, then the stream.

#include <cmath>

#include "comms/RemoteControl.h"
#include "fuzz/FuzzChannel.h"
#include "fuzz/FuzzInput.h"

namespace {

struct Current {
  const uint8_t* pData;
  size_t nSize;
  uint8_t nControl;
} g_Current;

bool OpenFuzz(AStdUri*, const char*, const char*, AStdData*& pDelegate, void*) {
  pDelegate = new FuzzChannel(g_Current.pData, g_Current.nSize, g_Current.nControl,
                              (g_Current.nControl & 1) != 0);
  return true;
}

class Receiver : public RemoteControlReceiver {
public:
  void OnButton(const AString& Name) override {
    const int nDot = Name.FindCharReverse('.');
    FUZZ_CHECK(nDot > 0);
    const AString Suffix = Name.Mid(nDot);
    FUZZ_CHECK(Suffix == ".pressed" || Suffix == ".released");
    FUZZ_CHECK(Name.FindChar('|') < 0);
    nReports++;
  }
  void OnTilt(const TiltReading& Tilt) override {
    if (std::isfinite(Tilt.angleX) && std::isfinite(Tilt.angleY)) {
      FUZZ_CHECK(std::fabs(Tilt.angleX) <= 180.0 && std::fabs(Tilt.angleY) <= 180.0);
    }
    nReports++;
  }
  void OnOrientation(double, double, double) override { nReports++; }
  void OnForce(double, double, double) override { nReports++; }
  uint64_t nReports{0};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  AStdUri::RegisterGlobalScheme("fuzz", OpenFuzz, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize == 0)
    return 0;
  g_Current = {pData + 1, nSize - 1, pData[0]};
  Receiver Target;
  CommsRemoteControl Remote(&Target, AString("fuzz://"));
  FUZZ_CHECK(Remote.IsConnected());
  // Every poll reads at most one piece; enough polls to drain the input and then some.
  for (size_t i = 0; i < 4 * nSize + 16 && Remote.IsConnected(); i++)
    Remote.Poll();
  if (pData[0] & 1)
    FUZZ_CHECK(!Remote.IsConnected());
  return 0;
}
