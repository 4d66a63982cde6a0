#pragma once
// The shipped German catalogue installed for the life of a scope, as for a user who chose
// German ("locale" 87); no locale, and so British English, again afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/ScratchHome.h"
#include "toolkit/Translation.h"

class ShippedGermanLocale {
public:
  ShippedGermanLocale() {
    locale.User("locale", "87");
    char szCwd[4096];
    if (getcwd(szCwd, sizeof(szCwd)) == nullptr || chdir(QM_SHIPPED_DATA_DIR) != 0)
      return;
    bInstalled = LanguageSelection(nullptr, false);
    EXPECT_EQ(chdir(szCwd), 0);
    bInstalled = bInstalled && Translate("Cancel") == wxString::FromUTF8("Abbrechen");
  }
  ~ShippedGermanLocale() { ReleaseLocale(); }
  ShippedGermanLocale(const ShippedGermanLocale&) = delete;
  ShippedGermanLocale& operator=(const ShippedGermanLocale&) = delete;

  // The catalogue is installed and answers in German.
  bool IsInstalled() const { return bInstalled; }

private:
  SettingsScope locale;
  bool bInstalled{false};
};
