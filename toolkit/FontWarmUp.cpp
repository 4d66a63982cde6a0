#include "toolkit/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontWarmUp::FontWarmUp() {
  try {
    // Loading it twice is safe: whoever comes second finds it loaded.
    loader = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // Without a thread the first font loads it, as it would have anyway.
  }
}

FontWarmUp::~FontWarmUp() {
  Wait();
}

void FontWarmUp::Wait() {
  if (loader.joinable())
    loader.join();
}
