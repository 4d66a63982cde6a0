#pragma once
// What the engine's fuzz targets share: private settings stores, the shipped device types,
// the "fuzz" channel scheme and a receiver that keeps the newest record of every unit, as
// the main window does.

#include <cstdlib>
#include <map>
#include <unistd.h>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/DeviceTypeTable.h"
#include "comms/UnitStatus.h"
#include "fuzz/FuzzChannel.h"
#include "fuzz/FuzzInput.h"
#include "lib/SettingsFile.h"
#include "lib/StdUri.h"
#include "lib/misc.h"

// The input the next "fuzz://" channel hands out.
struct FuzzFeed {
  const uint8_t* pData{nullptr};
  size_t nSize{0};
  uint8_t nPattern{0};
  bool bFailAtEnd{false};
  FuzzChannel* pLast{nullptr};
};
inline FuzzFeed g_Feed;

// Forgets itself in the feed when the engine deletes it.
class FeedChannel : public FuzzChannel {
public:
  using FuzzChannel::FuzzChannel;
  ~FeedChannel() override {
    if (g_Feed.pLast == this)
      g_Feed.pLast = nullptr;
  }
};

// True once the newest channel has handed out its bytes, or is gone.
inline bool FeedUsedUp() {
  return g_Feed.pLast == nullptr || g_Feed.pLast->Exhausted();
}

inline bool OpenFuzzChannel(AStdUri*, const char*, const char*, AStdData*& pDelegate, void*) {
  g_Feed.pLast = new FeedChannel(g_Feed.pData, g_Feed.nSize, g_Feed.nPattern, g_Feed.bFailAtEnd);
  pDelegate = g_Feed.pLast;
  return true;
}

// Settings in a private folder (the current directory is kept), the device types from the
// copy beside the program, and the "fuzz" scheme.  Answers the folder, which is removed with
// all it holds when the process ends.
inline const AString& SetUpEngineFuzzing() {
  static AString Folder(MakeFuzzFolder("engine"));
  SetUserSettingsDirectory(Folder);
  char szCwd[4096];
  if (getcwd(szCwd, sizeof(szCwd)) == nullptr || !SetApplicationDirectory(Folder) ||
      chdir(szCwd) != 0)
    abort();
  atexit([] {
    AString Command("rm -rf ");
    Command += Folder;
    if (system(Command.pText) != 0)
      fprintf(stderr, "could not remove %s\n", Folder.pText);
  });
  AString Types = GetExecutableDirectory();
  Types += "/devices.txt";
  DeviceTypeTable::Load(AString::FromFile(Types.pText));
  AStdUri::RegisterGlobalScheme("fuzz", OpenFuzzChannel, nullptr);
  return Folder;
}

class FuzzReceiver : public CommsReceiver {
public:
  ~FuzzReceiver() override { Forget(); }
  bool OnStatus(CommsEngine*, UnitStatus* pStatus) override {
    const unsigned nUnit = pStatus->IsSystem() ? 0u : pStatus->GetIndex();
    FUZZ_CHECK(nUnit <= 64);
    auto it = newest.find(nUnit);
    if (it != newest.end()) {
      it->second->ReleaseStateMachine();
      delete it->second;
    }
    newest[nUnit] = pStatus;
    nStatus++;
    return true;
  }
  UnitStatus* GetNewestStatus(unsigned nUnit) override {
    auto it = newest.find(nUnit);
    return it == newest.end() ? nullptr : it->second;
  }
  // As the main window does: a lost connection is closed at once.
  void OnConnectionLost(CommsEngine* pEngine) override {
    nLost++;
    pEngine->Close();
  }
  void Forget() {
    for (auto& Entry : newest) {
      Entry.second->ReleaseStateMachine();
      delete Entry.second;
    }
    newest.clear();
  }

  std::map<unsigned, UnitStatus*> newest;
  uint64_t nStatus{0};
  uint32_t nLost{0};
};
