#pragma once

// A temporary home directory for tests that touch the user settings or the user documents
// folder: HOME points at a fresh folder for the life of the object, and both the folder and
// everything in it are removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TestHome {
public:
  TestHome() {
    const char* pszOld = getenv("HOME");
    bHadHome = pszOld != nullptr;
    if (bHadHome)
      sOldHome = pszOld;
    std::string sTemplate = (std::filesystem::temp_directory_path() / "qmhomeXXXXXX").string();
    if (mkdtemp(sTemplate.data()) == nullptr) {
      ADD_FAILURE() << "no temporary home";
      return;
    }
    sPath = sTemplate;
    setenv("HOME", sPath.c_str(), 1);
  }
  ~TestHome() {
    if (bHadHome)
      setenv("HOME", sOldHome.c_str(), 1);
    else
      unsetenv("HOME");
    if (!sPath.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(sPath, ec);
    }
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::string& Path() const { return sPath; }

private:
  std::string sPath;
  std::string sOldHome;
  bool bHadHome{false};
};
