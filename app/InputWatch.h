#pragma once
// InputWatch: waits in the toolkit's event loop for any of a set of descriptors to have input
// (or to fail), and then calls its owner once.  The main window rests on it while a channel
// is open: bytes, a hang-up or an error end the rest, and the ticks read them.

#include <functional>
#include <vector>

class InputWatch {
public:
  explicit InputWatch(std::function<void()> OnInput) : onInput(std::move(OnInput)) {}
  ~InputWatch() { Stop(); }
  InputWatch(const InputWatch&) = delete;
  InputWatch& operator=(const InputWatch&) = delete;

  // Watches each descriptor (a descriptor named twice once); a watch of the same descriptors
  // goes on as it is.  False, watching nothing, when the event loop can't watch one of them.
  bool Start(std::vector<int> Descriptors);
  void Stop();
  bool IsWatching() const { return !watched.empty(); }

  // The first input stops the watch before it calls the owner: a descriptor that stays
  // readable until the owner reads it calls only once.
  void OnInput();

private:
  std::function<void()> onInput;
  // The event loop's watch of each descriptor, in the order of watched.
  std::vector<unsigned> loopWatches;
  std::vector<int> watched;
};
