// URIs: scheme splitting, option and port handling and the opener's choice of channel.
// Only schemes that touch neither the file system, devices nor the network are opened:
// "mem", "tcp" and "udp" (no socket set is given, so they stop after checking their
// options), a scheme registered here, and unknown schemes.  A URI that would name a file,
// a device or a serial port is only split.

#include <cstring>

#include "fuzz/FuzzInput.h"
#include "lib/StdMemFile.h"
#include "lib/StdUri.h"

namespace {

bool OpenLocal(AStdUri*, const char*, const char* pszRest, AStdData*& pDelegate, void*) {
  if (*pszRest == 'x')
    return false; // passed on to the built-in schemes: "local" is not one of them
  AStdMemFile* pMem = new AStdMemFile;
  pMem->Open("w", pszRest, uint32_t(strlen(pszRest)));
  pDelegate = pMem;
  return true;
}

bool SafeToOpen(const AString& Scheme) {
  // No scheme at all means a file or a device.
  return Scheme.nLength > 0 && !(Scheme == "dev") && !(Scheme == "file") && !(Scheme == "serial");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const AString Uri = In.Rest();

  AString Scheme, Rest;
  AStdUri::SplitUri(Uri.pText, Scheme, Rest);
  FUZZ_CHECK(Scheme.nLength + Rest.nLength <= Uri.nLength);
  if (!SafeToOpen(Scheme))
    return 0;

  AStdUri Channel;
  Channel.RegisterScheme("local", OpenLocal, nullptr);
  if (nControl & 1)
    Channel.SetOption("tcpport", intptr_t(int8_t(nControl)) * 1000);
  if (nControl & 2)
    Channel.SetOption("udpdestport", intptr_t(nControl) << 8);
  FUZZ_CHECK(Channel.GetOption("socketserver", 0) == 0);
  if (Channel.Open(Uri.pText, (nControl & 4) != 0)) {
    FUZZ_CHECK(Scheme == "mem" || Scheme == "local");
    Channel.WriteRaw(Rest.pText, uint32_t(Rest.nLength));
    Channel.Rewind();
    char aBuffer[64];
    Channel.ReadRaw(aBuffer, sizeof(aBuffer));
    FUZZ_CHECK(!Channel.Open(Uri.pText)); // an open channel keeps its delegate
  }
  Channel.Close();
  return 0;
}
