#include "app/InputWatch.h"

#include <dlfcn.h>

#include <algorithm>

namespace {

// The toolkit's main loop watches a descriptor with two calls of its own library, which the
// program does not build against: they are looked up in the libraries it has loaded.  A
// toolkit built on another loop has neither, and then nothing is watched (the window stays
// awake while a channel is open).  The conditions are the loop's fixed poll bits.
constexpr unsigned LoopInput = 0x01;
constexpr unsigned LoopPriority = 0x02;
constexpr unsigned LoopError = 0x08;
constexpr unsigned LoopHangUp = 0x10;
constexpr int LoopDefaultPriority = 0;

using LoopCallback = int (*)(int nFd, unsigned nCondition, void* pData);
struct MainLoopCalls {
  unsigned (*pAdd)(int nPriority, int nFd, unsigned nCondition, LoopCallback pCallback, void* pData,
                   void (*pNotify)(void*)){nullptr};
  int (*pRemove)(unsigned nWatch){nullptr};
};

const MainLoopCalls& LoopCalls() {
  static const MainLoopCalls Calls = [] {
    MainLoopCalls Found;
    Found.pAdd = reinterpret_cast<decltype(Found.pAdd)>(dlsym(RTLD_DEFAULT, "g_unix_fd_add_full"));
    Found.pRemove =
        reinterpret_cast<decltype(Found.pRemove)>(dlsym(RTLD_DEFAULT, "g_source_remove"));
    if (Found.pAdd == nullptr || Found.pRemove == nullptr)
      Found = MainLoopCalls{};
    return Found;
  }();
  return Calls;
}

int OnLoopInput(int /*nFd*/, unsigned /*nCondition*/, void* pData) {
  static_cast<InputWatch*>(pData)->OnInput();
  // Stop has removed the watch by now, so what the loop is told to do with it no longer counts.
  return 1;
}

} // namespace

bool InputWatch::Start(std::vector<int> Descriptors) {
  std::sort(Descriptors.begin(), Descriptors.end());
  Descriptors.erase(std::unique(Descriptors.begin(), Descriptors.end()), Descriptors.end());
  if (IsWatching() && Descriptors == watched)
    return true;
  Stop();
  if (Descriptors.empty())
    return true;
  const MainLoopCalls& Calls = LoopCalls();
  if (Calls.pAdd == nullptr)
    return false;
  for (const int nFd : Descriptors) {
    const unsigned nWatch = nFd < 0 ? 0
                                    : Calls.pAdd(LoopDefaultPriority, nFd,
                                                 LoopInput | LoopPriority | LoopError | LoopHangUp,
                                                 OnLoopInput, this, nullptr);
    if (nWatch == 0) {
      Stop();
      return false;
    }
    loopWatches.push_back(nWatch);
  }
  watched = std::move(Descriptors);
  return true;
}

void InputWatch::Stop() {
  for (const unsigned nWatch : loopWatches)
    LoopCalls().pRemove(nWatch);
  loopWatches.clear();
  watched.clear();
}

void InputWatch::OnInput() {
  if (!IsWatching())
    return;
  Stop();
  if (onInput)
    onInput();
}
