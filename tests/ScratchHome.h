#pragma once
// Scratch places for tests, one set for every test program:
//
//   ScratchFolder       a fresh folder under the system's temporary folder, removed with
//                       everything in it when the object goes;
//   TestHome            HOME pointed at a scratch folder for the life of the object;
//   UseScratchSettings  the application directory and the user settings folder pointed at one
//                       scratch folder for the rest of the test program;
//   SettingsScope       settings set for a while and given back their old values afterwards.
//
// Together they keep every test off the real settings files, the real home folder and the
// folders other tests use.  A folder that cannot be made is a test failure (ADD_FAILURE) and
// leaves an empty path, never a removal of anything else.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/SettingsFile.h"

// The whole content of a file, or "<missing>" when it cannot be opened.
inline std::string ReadWholeFile(const std::string& sPath) {
  FILE* pFile = fopen(sPath.c_str(), "rb");
  if (pFile == nullptr)
    return "<missing>";
  std::string sData;
  char aBuffer[4096];
  size_t n;
  while ((n = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0)
    sData.append(aBuffer, n);
  fclose(pFile);
  return sData;
}

class ScratchFolder {
public:
  // The folder is "<prefix>-XXXXXX" in the system's temporary folder.
  explicit ScratchFolder(const char* pszPrefix = "qm-test") {
    std::error_code Error;
    std::filesystem::path Base = std::filesystem::temp_directory_path(Error);
    if (Error)
      Base = "/tmp";
    std::string sTemplate = (Base / (std::string(pszPrefix) + "-XXXXXX")).string();
    if (mkdtemp(sTemplate.data()) == nullptr) {
      ADD_FAILURE() << "no scratch folder " << sTemplate << ": " << strerror(errno);
      return;
    }
    sPath = sTemplate;
  }
  ~ScratchFolder() { Remove(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path; empty when it could not be made or has been removed.
  const std::string& Path() const { return sPath; }
  // The path of sName in the folder.
  std::string File(const std::string& sName) const { return sPath + "/" + sName; }

  // Writes sData, byte for byte, as the file sName; answers the file's path.
  std::string Write(const std::string& sName, const std::string& sData) const {
    const std::string sFile = File(sName);
    FILE* pFile = fopen(sFile.c_str(), "wb");
    if (pFile == nullptr) {
      ADD_FAILURE() << "cannot write " << sFile << ": " << strerror(errno);
      return sFile;
    }
    fwrite(sData.data(), 1, sData.size(), pFile);
    fclose(pFile);
    return sFile;
  }

  // The whole content of the file sName, or "<missing>" when it cannot be opened.
  std::string Read(const std::string& sName) const { return ReadWholeFile(File(sName)); }

  // Removes the folder and everything in it now, also what a test has made unreadable; the
  // destructor then has nothing left to do.  Answers the removal's error, if any.
  std::error_code Remove() {
    std::error_code Error;
    if (sPath.empty())
      return Error;
    MakeRemovable(sPath);
    std::filesystem::remove_all(sPath, Error);
    sPath.clear();
    return Error;
  }

private:
  // Gives the owner every right on each folder of the tree, parents before children, so that
  // a folder a test has closed to itself can be entered and emptied.
  static void MakeRemovable(const std::filesystem::path& Folder) {
    namespace fs = std::filesystem;
    std::error_code Error;
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, Error);
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error)) {
      std::error_code KindError;
      if (It->symlink_status(KindError).type() == fs::file_type::directory)
        MakeRemovable(It->path());
    }
  }

  std::string sPath;
};

class TestHome {
public:
  TestHome() {
    const char* pszOld = getenv("HOME");
    bHadHome = pszOld != nullptr;
    if (bHadHome)
      sOldHome = pszOld;
    if (!Folder.Path().empty())
      setenv("HOME", Folder.Path().c_str(), 1);
  }
  // Puts HOME back before the folder goes.
  ~TestHome() {
    if (bHadHome)
      setenv("HOME", sOldHome.c_str(), 1);
    else
      unsetenv("HOME");
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::string& Path() const { return Folder.Path(); }

private:
  ScratchFolder Folder{"qmhome"};
  std::string sOldHome;
  bool bHadHome{false};
};

// Before either settings store is first used, points the application directory and the user
// settings folder at one scratch folder for the rest of the test program, so that no test
// reads or writes a real settings file.  Later calls do nothing, and so does a call in a
// program whose application directory is set already.  The current directory is kept (setting
// the application directory changes it); the folder is removed when the program exits.
inline void UseScratchSettings() {
  static bool bDone = false;
  if (bDone || GetApplicationDirectory().nLength > 0)
    return;
  bDone = true;
  static ScratchFolder* pFolder = nullptr;
  static pid_t nOwner = 0;
  pFolder = new ScratchFolder("qm-settings");
  nOwner = getpid();
  if (pFolder->Path().empty())
    return;
  SetUserSettingsDirectory(AString(pFolder->Path().c_str()));
  char szCwd[4096];
  const bool bHaveCwd = getcwd(szCwd, sizeof(szCwd)) != nullptr;
  SetApplicationDirectory(AString(pFolder->Path().c_str()));
  if (bHaveCwd && chdir(szCwd) != 0)
    ADD_FAILURE() << "cannot return to " << szCwd;
  // The stores made after this point are destroyed, and write what they hold, before this
  // runs.  A forked child that exits leaves the folder to the process that made it.
  std::atexit([] {
    if (getpid() == nOwner)
      pFolder->Remove();
  });
}

// Sets settings for a while and puts the old values back, last first, in Restore or in the
// destructor.  A null value removes the key.  Both stores must be usable (UseScratchSettings).
class SettingsScope {
public:
  SettingsScope() = default;
  ~SettingsScope() { Restore(); }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;

  void User(const char* pszKey, const char* pszValue) { Put(true, pszKey, pszValue); }
  void Global(const char* pszKey, const char* pszValue) { Put(false, pszKey, pszValue); }

  // Gives every key set so far its old value back (or removes it) and forgets it.
  void Restore() {
    for (auto It = saved.rbegin(); It != saved.rend(); ++It) {
      SettingsFile& Store = It->bUser ? GetUserSettings() : GetGlobalSettings();
      if (It->bHad)
        Store.Set(AString(It->key.c_str()), It->value);
      else
        Store.Remove(AString(It->key.c_str()));
    }
    saved.clear();
  }

private:
  struct Saved {
    bool bUser;
    std::string key;
    bool bHad;
    AString value;
  };
  void Put(bool bUser, const char* pszKey, const char* pszValue) {
    SettingsFile& Store = bUser ? GetUserSettings() : GetGlobalSettings();
    const AString Key(pszKey);
    Saved Old{bUser, pszKey, Store.FindEntry(Key) != nullptr, AString()};
    if (Old.bHad)
      Old.value = Store.Get(Key, AString(""));
    saved.push_back(Old);
    if (pszValue != nullptr)
      Store.Set(Key, AString(pszValue));
    else
      Store.Remove(Key);
  }
  std::vector<Saved> saved;
};
