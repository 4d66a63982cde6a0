// Translation and the language choice.  The choice dialog and the error box are replaced by
// recorders, so nothing here waits on a modal window; catalogs are laid out in a scratch
// folder that becomes the current directory, or read from the shipped data folder.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lib/SettingsFile.h"
#include "tests/ScratchHome.h"
#include "tests/toolkit/CatalogTestSupport.h"
#include "toolkit/Translation.h"

namespace fs = std::filesystem;

namespace {

const char* const ShippedGermanCatalog = QM_SHIPPED_DATA_DIR "/Translation/German.mo";
const char* const ShippedGermanSource = QM_SHIPPED_DATA_DIR "/Translation/German.po";

std::string ToUtf8(const wxString& Text) {
  return std::string(Text.utf8_str());
}

// Stands in for the two questions and records what was asked.
struct PromptRecorder {
  struct Question {
    std::string sMessage;
    std::string sCaption;
    std::vector<std::string> Names;
  };
  struct Report {
    std::string sMessage;
    std::string sCaption;
  };

  // The answer to the choice: a name to pick, or empty to cancel.
  std::string sPick;
  bool bMayAsk{true};
  std::vector<Question> Questions;
  std::vector<Report> Reports;

  static int Choose(wxWindow*, const wxString& Message, const wxString& Caption,
                    const wxArrayString& Names, void* pContext) {
    auto* pSelf = static_cast<PromptRecorder*>(pContext);
    Question Asked{ToUtf8(Message), ToUtf8(Caption), {}};
    for (const wxString& Name : Names)
      Asked.Names.push_back(ToUtf8(Name));
    pSelf->Questions.push_back(Asked);
    if (!pSelf->bMayAsk)
      ADD_FAILURE() << "the language was asked for";
    for (size_t i = 0; i < Asked.Names.size(); ++i) {
      if (Asked.Names[i] == pSelf->sPick)
        return static_cast<int>(i);
    }
    return -1;
  }
  static void ReportError(const wxString& Message, const wxString& Caption, void* pContext) {
    static_cast<PromptRecorder*>(pContext)->Reports.push_back({ToUtf8(Message), ToUtf8(Caption)});
  }
};

// An environment variable set for the life of a scope, and then as it was.
class EnvironmentScope {
public:
  EnvironmentScope(const char* pszName, const char* pszValue) : sName(pszName) {
    const char* pszOld = getenv(pszName);
    bHad = pszOld != nullptr;
    if (bHad)
      sOld = pszOld;
    setenv(pszName, pszValue, 1);
  }
  ~EnvironmentScope() {
    if (bHad)
      setenv(sName.c_str(), sOld.c_str(), 1);
    else
      unsetenv(sName.c_str());
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
  std::string sName;
  std::string sOld;
  bool bHad{false};
};

class LanguageSelectionTest : public testing::Test {
protected:
  void SetUp() override {
    UseScratchSettings();
    ReleaseLocale();
    Settings.User("locale", nullptr);

    LanguagePrompts Prompts;
    Prompts.pChoose = PromptRecorder::Choose;
    Prompts.pReportError = PromptRecorder::ReportError;
    Prompts.pContext = &Recorder;
    SetLanguagePrompts(&Prompts);

    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    sOldCwd = szCwd;
    ASSERT_FALSE(sDir.empty());
    fs::create_directory(sDir + "/Translation");
    ASSERT_EQ(chdir(sDir.c_str()), 0);
  }

  void TearDown() override {
    ReleaseLocale();
    SetLanguagePrompts(nullptr);
    Settings.Restore();
    EXPECT_EQ(chdir(sOldCwd.c_str()), 0);
    Folder.Remove();
  }

  // A catalog file under the scratch folder's Translation folder: a copy of the shipped
  // German catalog, whatever its name.
  void AddCatalog(const std::string& sRelative) {
    const fs::path Path = fs::path(sDir) / "Translation" / sRelative;
    fs::create_directories(Path.parent_path());
    fs::copy_file(ShippedGermanCatalog, Path, fs::copy_options::overwrite_existing);
  }

  static void SetStoredLocale(const char* pszValue) {
    GetUserSettings().Set(AString("locale"), AString(pszValue));
  }
  static std::string StoredLocale() {
    return GetUserSettings().Get(AString("locale"), AString("-1")).pText;
  }

  std::vector<std::string> ChoiceNames() const {
    std::vector<std::string> Names;
    for (size_t i = 0; i < GetLanguageChoiceCount(); ++i) {
      wxString Name;
      int nNumber = 0;
      AString Catalog;
      GetLanguageChoice(i, Name, nNumber, Catalog);
      Names.push_back(ToUtf8(Name));
    }
    return Names;
  }

  PromptRecorder Recorder;
  ScratchFolder Folder{"qm-translation-test"};
  std::string sDir{Folder.Path()};

private:
  SettingsScope Settings;
  std::string sOldCwd;
};

} // namespace

TEST(LanguageTable, NumbersAndToolkitLanguages) {
  ASSERT_EQ(nLanguageTableSize, 230u);
  struct Case {
    const char* pszName;
    int nNumber;
  } const aCases[] = {
      {"Abkhazian", 2},         {"Afar", 3},         {"English (UK)", 57},
      {"French", 78},           {"German", 87},      {"Russian (Ukraine)", 157},
      {"Sami", 536870912},      {"Samoan", 158},     {"Uzbek (Latin)", 220},
      {"Valencian", 536870911}, {"Vietnamese", 221}, {"Zulu", 229},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const LanguageTableEntry* pRow = FindLanguageByName(AString(c.pszName));
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow->nNumber, c.nNumber);
    EXPECT_EQ(FindLanguageByNumber(c.nNumber), pRow);
  }

  // The numbers run on in table order apart from the two fixed ones, and every row names a
  // language the toolkit knows.
  int nNext = 2;
  for (size_t i = 0; i < nLanguageTableSize; ++i) {
    const LanguageTableEntry& Row = LanguageTable[i];
    SCOPED_TRACE(Row.pszName);
    if (Row.nNumber < 536870911) {
      EXPECT_EQ(Row.nNumber, nNext++);
    }
    EXPECT_NE(wxLocale::GetLanguageInfo(Row.nToolkitLanguage), nullptr);
  }
  EXPECT_EQ(nNext, 230);

  EXPECT_EQ(FindLanguageByName(AString("fRENCH")), FindLanguageByNumber(78));
  EXPECT_EQ(FindLanguageByName(AString("Klingon")), nullptr);
  EXPECT_EQ(FindLanguageByNumber(1), nullptr);
}

TEST_F(LanguageSelectionTest, WithoutALocaleTextsStayAsTheyAre) {
  ASSERT_EQ(GetInstalledLocale(), nullptr);
  EXPECT_EQ(Translate("Error"), wxString("Error"));
}

TEST_F(LanguageSelectionTest, FirstStartAsksAndCancellingInstallsNothing) {
  EXPECT_TRUE(LanguageSelection(nullptr, false));
  ASSERT_EQ(Recorder.Questions.size(), 1u);
  EXPECT_EQ(Recorder.Questions[0].sMessage, "Please Choose Language:");
  EXPECT_EQ(Recorder.Questions[0].sCaption, "Language");
  EXPECT_EQ(Recorder.Questions[0].Names, std::vector<std::string>{"English (UK)"});
  EXPECT_EQ(GetInstalledLocale(), nullptr);
  EXPECT_EQ(GetUserSettings().FindEntry(AString("locale")), nullptr);
  EXPECT_TRUE(Recorder.Reports.empty());
}

TEST_F(LanguageSelectionTest, OffersTheCatalogsNamedAfterTableLanguages) {
  AddCatalog("french.mo");
  AddCatalog("German.mo");
  AddCatalog("Klingon.mo");                                 // no language of the table
  AddCatalog("extra/dutch.mo");                             // subfolders are searched too
  AddCatalog("Italian.txt");                                // not a catalog
  fs::create_directories(sDir + "/Translation/Spanish.mo"); // a folder, not a file
  EXPECT_TRUE(LanguageSelection(nullptr, false));

  const std::vector<std::string> Names = ChoiceNames();
  ASSERT_EQ(Names.size(), 4u);
  EXPECT_EQ(Names[0], "English (UK)");
  EXPECT_EQ(std::set<std::string>(Names.begin() + 1, Names.end()),
            (std::set<std::string>{"Dutch", "French", "German"}));
  EXPECT_EQ(Recorder.Questions.at(0).Names, Names);

  struct Case {
    const char* pszName;
    int nNumber;
    const char* pszCatalog;
  } const aCases[] = {
      {"English (UK)", 57, ""},
      {"French", 78, "Translation/french.mo"},
      {"German", 87, "Translation/German.mo"},
      {"Dutch", 54, "Translation/extra/dutch.mo"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    bool bFound = false;
    for (size_t i = 0; i < GetLanguageChoiceCount(); ++i) {
      wxString Name;
      int nNumber = 0;
      AString Catalog;
      ASSERT_TRUE(GetLanguageChoice(i, Name, nNumber, Catalog));
      if (ToUtf8(Name) != c.pszName)
        continue;
      bFound = true;
      EXPECT_EQ(nNumber, c.nNumber);
      EXPECT_STREQ(Catalog.pText, c.pszCatalog);
    }
    EXPECT_TRUE(bFound);
  }
  wxString Name;
  int nNumber = 0;
  AString Catalog;
  EXPECT_FALSE(GetLanguageChoice(4, Name, nNumber, Catalog));
}

// The shipped catalog, found where the program looks for it, translates the texts it shows.
TEST_F(LanguageSelectionTest, StoredChoiceInstallsTheShippedCatalogWithoutAsking) {
  ASSERT_EQ(chdir(QM_SHIPPED_DATA_DIR), 0);
  SetStoredLocale("87");
  Recorder.bMayAsk = false;
  ASSERT_TRUE(LanguageSelection(nullptr, false));
  ASSERT_NE(GetInstalledLocale(), nullptr);
  EXPECT_EQ(StoredLocale(), "87");
  EXPECT_EQ(ToUtf8(Translate("Error")), "Fehler");
  EXPECT_EQ(ToUtf8(Translate("Please Choose Language:")), "Bitte Sprache w\xc3\xa4hlen:");
  EXPECT_EQ(ToUtf8(Translate("Update Devices")), "Ger\xc3\xa4te aktualisieren");
  EXPECT_EQ(ToUtf8(Translate("A text no catalog holds")), "A text no catalog holds");

  // Every entry of the catalog's source is in the compiled catalog: a catalog that was not
  // compiled again after a change fails here.
  const auto Entries = ReadPoFile(ShippedGermanSource);
  EXPECT_GT(Entries.size(), 50u);
  for (const auto& Entry : Entries) {
    SCOPED_TRACE(Entry.first);
    EXPECT_EQ(ToUtf8(Translate(wxString::FromUTF8(Entry.first.c_str()))), Entry.second);
  }
}

TEST_F(LanguageSelectionTest, ChosenCatalogIsLoadedWhereverItLies) {
  const char* const aPaths[] = {"german.mo", "de/German.mo", "more/catalogs/GERMAN.mo"};
  for (const char* pszPath : aPaths) {
    SCOPED_TRACE(pszPath);
    fs::remove_all(sDir + "/Translation");
    AddCatalog(pszPath);
    GetUserSettings().Remove(AString("locale"));
    Recorder.sPick = "German";
    ASSERT_TRUE(LanguageSelection(nullptr, false));
    EXPECT_EQ(StoredLocale(), "87");
    EXPECT_EQ(ToUtf8(Translate("Error")), "Fehler");
    ReleaseLocale();
    EXPECT_EQ(ToUtf8(Translate("Error")), "Error");
  }
  EXPECT_TRUE(Recorder.Reports.empty());
}

// A catalog file cut short or with offsets past its end is refused before the toolkit reads
// it (its reader follows the offsets, and crashed on such files); the language is installed
// without it, as when there is no catalog.
TEST(CatalogCheck, OnlySoundCatalogsPass) {
  const std::string sGood = ReadWholeFile(ShippedGermanCatalog);
  ASSERT_GT(sGood.size(), 100u);
  const auto Sound = [](const std::string& s) {
    return IsSoundCatalog(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  EXPECT_TRUE(Sound(sGood));
  const auto Patched = [&sGood](size_t nAt, uint32_t nValue) {
    std::string s = sGood;
    for (int i = 0; i < 4; i++)
      s[nAt + size_t(i)] = char((nValue >> (8 * i)) & 0xff);
    return s;
  };
  uint32_t nOriginals = 0;
  for (int i = 3; i >= 0; i--)
    nOriginals = (nOriginals << 8) | uint8_t(sGood[16 - 4 + size_t(i)]);
  struct Case {
    const char* pszName;
    std::string sBytes;
  } const aCases[] = {
      {"empty", ""},
      {"header only", sGood.substr(0, 28)},
      {"cut in a third", sGood.substr(0, sGood.size() / 3)},
      {"last byte gone", sGood.substr(0, sGood.size() - 1)},
      {"wrong magic", Patched(0, 0x12345678u)},
      {"major revision 1", Patched(4, 0x10000u)},
      {"count past the end", Patched(8, 0x7fffffffu)},
      {"tables past the end", Patched(12, 0xfffffff0u)},
      {"text past the end", Patched(nOriginals + 4, 0xfffffff0u)},
      {"text longer than the file", Patched(nOriginals, 0x7fffffffu)},
      {"text without its NUL", Patched(nOriginals, 1u)}, // the header's empty text, made 1 long
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_FALSE(Sound(c.sBytes));
  }
}

TEST_F(LanguageSelectionTest, ADamagedCatalogIsLeftOut) {
  AddCatalog("German.mo");
  const std::string sPath = sDir + "/Translation/German.mo";
  fs::resize_file(sPath, fs::file_size(sPath) / 3);
  SetStoredLocale("87");
  Recorder.bMayAsk = false;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LanguageSelection(nullptr, false));
  const std::string sLog = testing::internal::GetCapturedStderr();
  ASSERT_NE(GetInstalledLocale(), nullptr);
  EXPECT_EQ(ToUtf8(Translate("Error")), "Error");
  EXPECT_NE(sLog.find("Cannot load the message catalog Translation/German.mo"), std::string::npos)
      << sLog;
}

TEST(TranslationConversions, OnlyTranslationsThatReadTheSameArgumentsMatch) {
  struct Case {
    const char* pszOriginal;
    const char* pszTranslation;
    bool bSame;
  } const aCases[] = {
      {"DEVICES: %u", "GER\u00c4TE: %u", true},
      {"DEVICES: %u", "GER\u00c4TE: %d", true},                 // the same int, shown signed
      {"Poll %0.1fm ago", "Abfrage vor %.2f min", true},        // flags and precision are free
      {"Updated %u of %u", "%2$u von %1$u aktualisiert", true}, // numbered, in another order
      {"Data %u%% Complete", "%u %% erfasst", true},
      {"Error", "Fehler", true},
      {"100% natural", "100% nat\u00fcrlich", true}, // no format, in both
      {"DEVICES: %u", "GER\u00c4TE: %s", false},     // an int read as a text
      {"DEVICES: %u", "GER\u00c4TE: %lu", false},    // a long read from an int
      {"DEVICES: %u", "GER\u00c4TE", false},         // dropped
      {"Frequency %s", "Frequenz %s %s", false},     // added
      {"Updated %u of %s", "%s von %u", false},      // swapped
      {"DEVICES: %u", "GER\u00c4TE: %n", false},     // writes through its argument
      {"DEVICES: %u", "GER\u00c4TE: %u %", false},   // a lone '%' at the end
      {"DEVICES: %u", "GER\u00c4TE: %y", false},     // no conversion at all
      {"Version %s", "Version %\u0173", false},      // nor a letter the formatter knows
      {"Zones %u - %u", "Zonen %1$u - %u", false},   // numbered mixed with listed
      {"Zones %u - %u", "Zonen %1$u - %3$u", false}, // a number missing
      {"Zones %u - %s", "Zonen %1$u - %1$s", false}, // one number read as two kinds
      {"Width %*u", "Breite %u", false},             // the star reads an int of its own
      {"Zone %u", "Zone %100$u", false},             // past any argument there is
      {"Error", "Fehler %s", false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszTranslation);
    EXPECT_EQ(
        HasSameConversions(wxString::FromUTF8(c.pszOriginal), wxString::FromUTF8(c.pszTranslation)),
        c.bSame);
  }
}

// A translator's slip in a format text would have the window format an int as a text (it
// crashed at its first paint): every format text of the catalog is shown in English instead,
// the others stay translated, and loading the catalog names the slipped entries once.
TEST_F(LanguageSelectionTest, TranslationsWithSlippedConversionsAreNotUsed) {
  const CatalogEntries Shipped = ReadPoFile(ShippedGermanSource);
  size_t nFormats = 0;
  for (const auto& Entry : Shipped)
    nFormats += FindConversions(Entry.first).empty() ? 0 : 1;
  ASSERT_GT(nFormats, 20u);
  for (const ConversionSlip Slip :
       {ConversionSlip::OtherKind, ConversionSlip::OneMore, ConversionSlip::OneFewer}) {
    SCOPED_TRACE(static_cast<int>(Slip));
    CatalogEntries Slipped;
    for (const auto& Entry : Shipped)
      Slipped.emplace_back(Entry.first, WithSlip(Entry.second, Slip));
    ASSERT_TRUE(WriteCatalog(sDir + "/Translation/German.mo", Slipped));
    SetStoredLocale("87");
    Recorder.bMayAsk = false;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LanguageSelection(nullptr, false));
    const std::string sLog = testing::internal::GetCapturedStderr();
    for (const auto& Entry : Shipped) {
      SCOPED_TRACE(Entry.first);
      const bool bFormat = !FindConversions(Entry.first).empty();
      EXPECT_EQ(ToUtf8(Translate(wxString::FromUTF8(Entry.first.c_str()))),
                bFormat ? Entry.first : Entry.second);
    }
    const std::string sReport = "Translation/German.mo: " + std::to_string(nFormats) +
                                " translations with other conversions than their originals";
    const size_t nAt = sLog.find(sReport);
    EXPECT_NE(nAt, std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("other conversions", nAt + sReport.size()), std::string::npos) << sLog;
    ReleaseLocale();
  }
}

TEST_F(LanguageSelectionTest, StoredChoiceWithoutItsCatalogInstallsTheLanguageAlone) {
  SetStoredLocale("87");
  Recorder.bMayAsk = false;
  ASSERT_TRUE(LanguageSelection(nullptr, false));
  ASSERT_NE(GetInstalledLocale(), nullptr);
  EXPECT_EQ(ToUtf8(Translate("Error")), "Error");
  EXPECT_EQ(StoredLocale(), "87");
}

TEST_F(LanguageSelectionTest, StoredNumberOfNoLanguageIsReportedAndKept) {
  const char* const aStored[] = {"9999", "-5", "1"};
  for (const char* pszStored : aStored) {
    SCOPED_TRACE(pszStored);
    SetStoredLocale(pszStored);
    Recorder.bMayAsk = false;
    Recorder.Reports.clear();
    EXPECT_FALSE(LanguageSelection(nullptr, false));
    ASSERT_EQ(Recorder.Reports.size(), 1u);
    EXPECT_EQ(Recorder.Reports[0].sMessage, "Language  not supported!");
    EXPECT_EQ(Recorder.Reports[0].sCaption, "Error");
    EXPECT_EQ(StoredLocale(), pszStored);
    EXPECT_NE(GetInstalledLocale(), nullptr);
    EXPECT_EQ(ToUtf8(Translate("Error")), "Error");
  }
}

// A language the C library has no locale for is still the program's when its catalogue ships
// with it: the texts come from the catalogue and the choice is kept.  Without a catalogue the
// language is refused, and the choice before it stays.
TEST_F(LanguageSelectionTest, LanguageTheSystemCannotSetComesFromItsCatalogueOrIsRefused) {
  AddCatalog("Volapuk.mo"); // no system has a locale for it; the catalogue is a German one
  SetStoredLocale("57");
  Recorder.sPick = "Volapuk";
  EXPECT_TRUE(LanguageSelection(nullptr, true));
  EXPECT_TRUE(Recorder.Reports.empty());
  EXPECT_EQ(StoredLocale(), "222");
  EXPECT_EQ(ToUtf8(Translate("Error")), "Fehler");

  ReleaseLocale();
  fs::remove(sDir + "/Translation/Volapuk.mo");
  EXPECT_FALSE(LanguageSelection(nullptr, false));
  ASSERT_EQ(Recorder.Reports.size(), 1u);
  EXPECT_EQ(Recorder.Reports[0].sMessage, "Language Volapuk not supported!");
  EXPECT_EQ(StoredLocale(), "222");
  EXPECT_EQ(ToUtf8(Translate("Error")), "Error");
}

// German where the system has no German locale: LOCPATH names a folder without locales, so
// the C library finds none, as on a system where de_DE was never generated.  The shipped
// catalogue gives the texts all the same, without a box, and the choice is stored.
TEST_F(LanguageSelectionTest, GermanWithoutTheSystemsLocaleComesFromTheShippedCatalogue) {
  const std::string sNoLocales = sDir + "/no-locales";
  fs::create_directory(sNoLocales);
  EnvironmentScope Locales("LOCPATH", sNoLocales.c_str());
  const locale_t German = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  if (German != nullptr)
    freelocale(German);
  ASSERT_EQ(German, nullptr) << "the German locale is still found";
  ASSERT_EQ(chdir(QM_SHIPPED_DATA_DIR), 0);

  Recorder.sPick = "German";
  EXPECT_TRUE(LanguageSelection(nullptr, false));
  EXPECT_TRUE(Recorder.Reports.empty());
  EXPECT_EQ(StoredLocale(), "87");
  EXPECT_EQ(ToUtf8(Translate("Cancel")), "Abbrechen");
  EXPECT_EQ(ToUtf8(Translate("Please Choose Language:")), "Bitte Sprache w\xc3\xa4hlen:");
  EXPECT_STREQ(AString::Formatify("%.1f", 2.5).pText, "2.5");

  // The next start takes the stored choice without asking.
  ReleaseLocale();
  Recorder.bMayAsk = false;
  EXPECT_TRUE(LanguageSelection(nullptr, false));
  EXPECT_EQ(ToUtf8(Translate("Cancel")), "Abbrechen");
  EXPECT_TRUE(Recorder.Reports.empty());
}

TEST_F(LanguageSelectionTest, ForcedChoiceAsksAndCancellingKeepsTheCurrentLanguage) {
  AddCatalog("German.mo");
  SetStoredLocale("87");
  ASSERT_TRUE(LanguageSelection(nullptr, false));
  EXPECT_TRUE(Recorder.Questions.empty());

  ASSERT_TRUE(LanguageSelection(nullptr, true)); // cancelled
  ASSERT_EQ(Recorder.Questions.size(), 1u);
  // The question is put in the language in force before the choice.
  EXPECT_EQ(Recorder.Questions[0].sMessage, "Bitte Sprache w\xc3\xa4hlen:");
  EXPECT_EQ(Recorder.Questions[0].sCaption, "Sprache");
  EXPECT_EQ(StoredLocale(), "87");
  EXPECT_EQ(ToUtf8(Translate("Error")), "Fehler");
}

// British English is the language of the program's own texts: it is installed and stored
// also where the system has no locale for it.
TEST_F(LanguageSelectionTest, ChoosingBritishEnglishNeedsNoCatalogNorSystemLocale) {
  AddCatalog("German.mo");
  Recorder.sPick = "English (UK)";
  EXPECT_TRUE(LanguageSelection(nullptr, false));
  EXPECT_TRUE(Recorder.Reports.empty());
  EXPECT_EQ(StoredLocale(), "57");
  EXPECT_NE(GetInstalledLocale(), nullptr);
  EXPECT_EQ(ToUtf8(Translate("Error")), "Error");

  // The next start restores it without asking.
  ReleaseLocale();
  Recorder.bMayAsk = false;
  EXPECT_TRUE(LanguageSelection(nullptr, false));
  EXPECT_TRUE(Recorder.Reports.empty());
}

namespace {

// Holds what the process writes to standard error while it lives, where GTK's own critical
// messages and warnings go.
class StandardErrorCatcher {
public:
  StandardErrorCatcher() {
    std::fflush(stderr);
    pFile = std::tmpfile();
    nSaved = dup(STDERR_FILENO);
    if (pFile != nullptr && nSaved >= 0)
      dup2(fileno(pFile), STDERR_FILENO);
  }
  ~StandardErrorCatcher() { Restore(); }
  StandardErrorCatcher(const StandardErrorCatcher&) = delete;
  StandardErrorCatcher& operator=(const StandardErrorCatcher&) = delete;

  // Puts standard error back and answers what was written to it meanwhile.
  std::string Restore() {
    if (nSaved < 0 || pFile == nullptr)
      return sText;
    std::fflush(stderr);
    dup2(nSaved, STDERR_FILENO);
    close(nSaved);
    nSaved = -1;
    std::rewind(pFile);
    char aBuffer[4096];
    size_t nRead = 0;
    while ((nRead = std::fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0)
      sText.append(aBuffer, nRead);
    std::fclose(pFile);
    pFile = nullptr;
    return sText;
  }

private:
  std::FILE* pFile{nullptr};
  int nSaved{-1};
  std::string sText;
};

} // namespace

namespace {

// Runs Show, which opens a modal single-choice dialog; a timer cancels the dialog once it is up
// and notes the size its list was given.
wxSize ListSizeOfChoiceDialog(const std::function<void()>& Show) {
  wxSize ListSize;
  wxTimer Closer;
  Closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* pWindow : wxTopLevelWindows) {
      auto* pDialog = dynamic_cast<wxSingleChoiceDialog*>(pWindow);
      if (pDialog == nullptr || !pDialog->IsModal())
        continue;
      for (wxWindow* pChild : pDialog->GetChildren()) {
        if (dynamic_cast<wxListBox*>(pChild) != nullptr)
          ListSize = pChild->GetSize();
      }
      pDialog->EndModal(wxID_CANCEL);
      Closer.Stop();
    }
  });
  Closer.Start(200);
  Show();
  Closer.Stop();
  return ListSize;
}

} // namespace

// The real choice dialog, as a first start shows it: GTK has no complaint about the size it
// gets, and its list shows several rows.
TEST_F(LanguageSelectionTest, ChoiceDialogShowsWithoutToolkitComplaints) {
  AddCatalog("German.mo");
  SetLanguagePrompts(nullptr);
  StandardErrorCatcher Catcher;
  const wxSize ListSize =
      ListSizeOfChoiceDialog([] { EXPECT_TRUE(LanguageSelection(nullptr, false)); });
  EXPECT_EQ(GetUserSettings().FindEntry(AString("locale")), nullptr);
  EXPECT_GE(ListSize.GetHeight(), 4 * ListSize.GetWidth() / 10) << "the list is a thin strip";
  const std::string sErrors = Catcher.Restore();
  EXPECT_EQ(sErrors.find("Gtk-CRITICAL"), std::string::npos) << sErrors;
  EXPECT_EQ(sErrors.find("Gtk-WARNING"), std::string::npos) << sErrors;
}

// The demonstration chooser asks the same way with longer names: the list keeps room for its
// rows and is as wide as the longest name.
TEST_F(LanguageSelectionTest, ChoiceWithLongNamesShowsThemWhole) {
  wxArrayString Names;
  Names.Add("An extended panel: keyfobs and a second expander");
  Names.Add("A house on a plain panel: doors, a smoke alarm and a walk test");
  StandardErrorCatcher Catcher;
  int nAnswer = 0;
  const wxSize ListSize = ListSizeOfChoiceDialog(
      [&] { nAnswer = AskSingleChoice(nullptr, "Please Select Demo:", "Demo", Names); });
  EXPECT_EQ(nAnswer, -1);
  wxMemoryDC Measure;
  Measure.SetFont(*wxNORMAL_FONT);
  EXPECT_GT(ListSize.GetWidth(), Measure.GetTextExtent(Names[1]).GetWidth());
  EXPECT_GE(ListSize.GetHeight(), 4 * Measure.GetCharHeight());
  const std::string sErrors = Catcher.Restore();
  EXPECT_EQ(sErrors.find("Gtk-CRITICAL"), std::string::npos) << sErrors;
}
