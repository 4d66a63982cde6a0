/*
 * Exercises the temporary folders that tests work in: each case copies the path out while the
 * object lives, then checks on disk that the folder is gone once the object is destroyed or
 * emptied by hand.
 */
#include "tests/ScratchHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(ScratchFolder, RemovesItselfWithWhatATestClosedToItself) {
  std::string sPath;
  {
    ScratchFolder Folder("qm-scratch-test");
    sPath = Folder.Path();
    ASSERT_FALSE(sPath.empty());
    std::filesystem::create_directories(Folder.File("closed/inner"));
    Folder.Write("closed/inner/file.txt", "x");
    EXPECT_EQ(Folder.Read("closed/inner/file.txt"), "x");
    EXPECT_EQ(Folder.Read("missing.txt"), "<missing>");
    ASSERT_EQ(chmod(Folder.File("closed/inner").c_str(), 0), 0);
    // The outer folder is closed last: with mode 0 on it, an unprivileged process could no longer
    // reach "inner" to change its mode.
    ASSERT_EQ(chmod(Folder.File("closed").c_str(), 0), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(sPath));
}

TEST(ScratchFolder, RemoveTwiceIsHarmless) {
  ScratchFolder Folder;
  const std::string sPath = Folder.Path();
  EXPECT_FALSE(Folder.Remove());
  EXPECT_TRUE(Folder.Path().empty());
  EXPECT_FALSE(Folder.Remove());
  EXPECT_FALSE(std::filesystem::exists(sPath));
}

TEST(TestHome, PointsHomeAtItsFolderAndPutsItBack) {
  const char* pszBefore = getenv("HOME");
  // Copied into a string because changing HOME may invalidate getenv's pointer; "<unset>" lets a
  // missing variable compare equal afterwards.
  const std::string sBefore = pszBefore != nullptr ? pszBefore : "<unset>";
  std::string sPath;
  {
    TestHome Home;
    sPath = Home.Path();
    ASSERT_FALSE(sPath.empty());
    EXPECT_EQ(std::string(getenv("HOME")), sPath);
    EXPECT_TRUE(std::filesystem::is_directory(sPath));
  }
  const char* pszAfter = getenv("HOME");
  EXPECT_EQ(pszAfter != nullptr ? pszAfter : "<unset>", sBefore);
  EXPECT_FALSE(std::filesystem::exists(sPath));
}

} // namespace
