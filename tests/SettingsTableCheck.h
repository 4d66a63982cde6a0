#pragma once
// Checks a layer's settings table: every default reads inside its range, no store and key
// stand in two rows, and no source file of the layer reads a store's text or writes or removes
// a key directly, so every key the layer reads or writes has its row and goes through it: a
// key renamed in its row is read and saved under the new name alike.  (The floating values
// read with their ranges by SettingsFile::GetNumber stay where they are; pszOwnReader names a
// file whose reader serves keys of its own making, such as the skin's.)

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "lib/SettingKeys.h"

inline void CheckSettingsTable(const SettingKey* const* apRows, size_t nRows, const char* pszFolder,
                               const char* pszOwnReader = nullptr) {
  for (size_t i = 0; i < nRows; i++) {
    const SettingKey& Row = *apRows[i];
    SCOPED_TRACE(Row.pszKey);
    EXPECT_LE(Row.nMin, Row.nMax);
    EXPECT_TRUE(DefaultIsInRange(Row)) << "default " << Row.pszDefault;
    for (size_t j = 0; j < i; j++)
      EXPECT_FALSE(apRows[j]->store == Row.store && std::strcmp(apRows[j]->pszKey, Row.pszKey) == 0)
          << "twice in the table";
  }

  const std::filesystem::path Folder =
      std::filesystem::path(QM_SHIPPED_DATA_DIR).parent_path() / pszFolder;
  const std::regex DirectUse(
      R"((Settings\(\)|\bSettings|\bGlobal|\bUser|\bStore)\s*\.\s*(Get|Set|Remove)\()");
  size_t nFiles = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    if (Entry.path().extension() != ".cpp" ||
        (pszOwnReader != nullptr && Entry.path().filename() == pszOwnReader))
      continue;
    nFiles++;
    std::ifstream In(Entry.path());
    std::stringstream Text;
    Text << In.rdbuf();
    const std::string sText = Text.str();
    SCOPED_TRACE(Entry.path().filename().string());
    EXPECT_FALSE(std::regex_search(sText, DirectUse)) << "reads or writes a store without its row";
  }
  EXPECT_GT(nFiles, 0u) << Folder;
}
