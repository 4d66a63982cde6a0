#pragma once
// The system's font configuration, loaded ahead of the first font.

#include <thread>

// The toolkit's text layout loads the system's font configuration the first time a font is
// made, and that first font waits for it: some milliseconds of reading configuration and
// cache files.  A FontWarmUp loads it on a thread of its own while start-up goes on with other
// work, so that the first font finds it in place.  Wait, or the destructor, returns once it
// is loaded.  Start it after the C library's locale is set: the configuration is read with
// it.
class FontWarmUp {
public:
  FontWarmUp();
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  void Wait();

private:
  std::thread loader;
};
