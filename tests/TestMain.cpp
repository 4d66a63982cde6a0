// The main of the test programs that need no display.
//
// Like the program, a test program ignores SIGPIPE, so that a write to a pipe whose reader
// has gone fails with EPIPE instead of ending the process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // The tests read the diagnostics from standard error, where a developer reads them too.
  setenv("QM_DEBUG", "1", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
