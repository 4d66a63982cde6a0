// The watch a resting window waits on: one call for the first input or hang-up on any of its
// descriptors, none before, and none once it has stopped.

#include "app/InputWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/utils.h>

namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (const int fd : fds)
      if (fd >= 0)
        close(fd);
  }
  int ReadEnd() const { return fds[0]; }
  void Write() const { ASSERT_EQ(write(fds[1], "x", 1), 1); }
  void HangUp() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2]{-1, -1};
};

// Lets the toolkit's event loop run for about nMs.
void RunLoop(int nMs = 60) {
  for (int t = 0; t < nMs; t += 5) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

TEST(InputWatchTest, TheFirstInputOnAnyDescriptorCallsOnce) {
  Pipe A, B;
  unsigned nCalls = 0;
  InputWatch Watch([&nCalls] { nCalls++; });
  ASSERT_TRUE(Watch.Start({A.ReadEnd(), B.ReadEnd(), A.ReadEnd()}));
  ASSERT_TRUE(Watch.Start({B.ReadEnd(), A.ReadEnd()})) << "the same descriptors again";
  RunLoop();
  EXPECT_EQ(nCalls, 0u);

  B.Write();
  A.Write();
  RunLoop();
  // Both bytes stay unread, and still the owner hears once: the watch has stopped.
  EXPECT_EQ(nCalls, 1u);
  EXPECT_FALSE(Watch.IsWatching());

  // Started again, it calls at once for what is still waiting.
  ASSERT_TRUE(Watch.Start({A.ReadEnd()}));
  RunLoop();
  EXPECT_EQ(nCalls, 2u);
}

TEST(InputWatchTest, AHangUpCallsAndAStoppedWatchStaysSilent) {
  Pipe A;
  unsigned nCalls = 0;
  InputWatch Watch([&nCalls] { nCalls++; });
  ASSERT_TRUE(Watch.Start({A.ReadEnd()}));
  Watch.Stop();
  A.Write();
  RunLoop();
  EXPECT_EQ(nCalls, 0u);

  char c = 0;
  ASSERT_EQ(read(A.ReadEnd(), &c, 1), 1);
  ASSERT_TRUE(Watch.Start({A.ReadEnd()}));
  RunLoop();
  EXPECT_EQ(nCalls, 0u);
  A.HangUp();
  RunLoop();
  EXPECT_EQ(nCalls, 1u);

  // Nothing to watch is no watch, and no call.
  ASSERT_TRUE(Watch.Start({}));
  EXPECT_FALSE(Watch.IsWatching());
  EXPECT_FALSE(Watch.Start({-1}));
  EXPECT_FALSE(Watch.IsWatching());
}

} // namespace
