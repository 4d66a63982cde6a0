// Starts the window toolkit once, then runs every toolkit test on its GUI thread.
//
// Listing the tests (done by the build to discover them) needs no display, so the toolkit
// is started only for a real run.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The GTK, GLib and font libraries keep allocations for the life of the process; under the
// leak checker those are not ours to report.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libpango\n"
         "leak:libcairo.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libatk\n"
         "leak:libX11.so\n"
         "leak:libdbus-1.so\n"
         "leak:libwx_gtk3u_core\n"
         "leak:libwx_baseu\n";
}

// A toolkit assertion would open a dialog and wait for a human: it fails the running test
// instead and goes to the diagnostics.
static void FailOnToolkitAssertion(const wxString& File, int nLine, const wxString& Function,
                                   const wxString& Condition, const wxString& Message) {
  std::fprintf(stderr, "%s:%d: toolkit assertion in %s: %s %s\n", File.utf8_str().data(), nLine,
               Function.utf8_str().data(), Condition.utf8_str().data(), Message.utf8_str().data());
  ADD_FAILURE_AT(File.utf8_str().data(), nLine)
      << "toolkit assertion: " << Condition.utf8_str().data() << " " << Message.utf8_str().data();
}

int main(int argc, char** argv) {
  // As in the program: a write to a pipe whose reader has gone fails, never ends the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The tests read the diagnostics from standard error, where a developer reads them too.
  setenv("QM_DEBUG", "1", 1);
  // The arguments as given, for starting afresh: the test framework takes its own out of argv.
  std::vector<char*> aOriginalArgs(argv, argv + argc);
  aOriginalArgs.push_back(nullptr);
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests))
    return RUN_ALL_TESTS();

  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    // A virtual display that many test processes reach at once now and then turns one away.
    // The toolkit cannot be started twice in one process, so the test program starts afresh,
    // a few times at most.
    const char* pszTries = std::getenv("QM_DISPLAY_TRIES");
    const int nTries = pszTries != nullptr ? std::atoi(pszTries) : 0;
    if (nTries < 5) {
      std::fprintf(stderr, "The window toolkit cannot start; trying again.\n");
      const std::string sTries = std::to_string(nTries + 1);
      setenv("QM_DISPLAY_TRIES", sTries.c_str(), 1);
      usleep(200000 * (nTries + 1));
      execv("/proc/self/exe", aOriginalArgs.data());
    }
    std::fprintf(stderr, "The window toolkit cannot start: is there a display?\n");
    return 1;
  }
  wxSetAssertHandler(FailOnToolkitAssertion);
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  const int nResult = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return nResult;
}
