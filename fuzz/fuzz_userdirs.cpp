// The reader of the desktop's user-dirs.dirs, which names the documents folder.  The input is
// the file's bytes: read from memory and from a file in a private configuration folder, both
// must name the same folder, and that folder must be one a recording can be made in a path
// of: none, or an absolute path other than the home folder, without a trailing slash.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lib/SettingsFile.h"

namespace {

AString g_Folder;
const char* const Home = "/home/fuzz";

AString FilePath() {
  AString Path(g_Folder);
  Path += "/user-dirs.dirs";
  return Path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Folder = MakeFuzzFolder("userdirs");
  // The file is looked for in $XDG_CONFIG_HOME.
  setenv("XDG_CONFIG_HOME", g_Folder.pText, 1);
  atexit([] {
    unlink(FilePath().pText);
    rmdir(g_Folder.pText);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const AString HomeFolder(Home);
  const AString Named =
      DocumentsFolderInUserDirs(reinterpret_cast<const char*>(pData), nSize, HomeFolder);
  const std::string sNamed(Named.pText, static_cast<size_t>(Named.nLength));
  FUZZ_CHECK(sNamed.empty() || sNamed[0] == '/');
  FUZZ_CHECK(sNamed.size() <= 1 || sNamed.back() != '/');
  FUZZ_CHECK(sNamed != Home);

  WriteFuzzFile(FilePath(), pData, nSize);
  FUZZ_CHECK(DesktopDocumentsDirectory(HomeFolder) == Named);
  return 0;
}
