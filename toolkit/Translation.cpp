#include "toolkit/Translation.h"

#include <wx/choicdlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/DirList.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/misc.h"
#include "toolkit/ShownText.h"
#include "toolkit/ToolkitSettings.h"

// clang-format off
const LanguageTableEntry LanguageTable[] = {
    {"Abkhazian", 2, wxLANGUAGE_ABKHAZIAN},
    {"Afar", 3, wxLANGUAGE_AFAR},
    {"Afrikaans", 4, wxLANGUAGE_AFRIKAANS},
    {"Albanian", 5, wxLANGUAGE_ALBANIAN},
    {"Amharic", 6, wxLANGUAGE_AMHARIC},
    {"Arabic", 7, wxLANGUAGE_ARABIC},
    {"Arabic (Algeria)", 8, wxLANGUAGE_ARABIC_ALGERIA},
    {"Arabic (Bahrain)", 9, wxLANGUAGE_ARABIC_BAHRAIN},
    {"Arabic (Egypt)", 10, wxLANGUAGE_ARABIC_EGYPT},
    {"Arabic (Iraq)", 11, wxLANGUAGE_ARABIC_IRAQ},
    {"Arabic (Jordan)", 12, wxLANGUAGE_ARABIC_JORDAN},
    {"Arabic (Kuwait)", 13, wxLANGUAGE_ARABIC_KUWAIT},
    {"Arabic (Lebanon)", 14, wxLANGUAGE_ARABIC_LEBANON},
    {"Arabic (Libya)", 15, wxLANGUAGE_ARABIC_LIBYA},
    {"Arabic (Morocco)", 16, wxLANGUAGE_ARABIC_MOROCCO},
    {"Arabic (Oman)", 17, wxLANGUAGE_ARABIC_OMAN},
    {"Arabic (Qatar)", 18, wxLANGUAGE_ARABIC_QATAR},
    {"Arabic (Saudi Arabia)", 19, wxLANGUAGE_ARABIC_SAUDI_ARABIA},
    {"Arabic (Sudan)", 20, wxLANGUAGE_ARABIC_SUDAN},
    {"Arabic (Syria)", 21, wxLANGUAGE_ARABIC_SYRIA},
    {"Arabic (Tunisia)", 22, wxLANGUAGE_ARABIC_TUNISIA},
    {"Arabic (Uae)", 23, wxLANGUAGE_ARABIC_UAE},
    {"Arabic (Yemen)", 24, wxLANGUAGE_ARABIC_YEMEN},
    {"Armenian", 25, wxLANGUAGE_ARMENIAN},
    {"Assamese", 26, wxLANGUAGE_ASSAMESE},
    {"Aymara", 27, wxLANGUAGE_AYMARA},
    {"Azeri", 28, wxLANGUAGE_AZERI},
    {"Azeri (Cyrillic)", 29, wxLANGUAGE_AZERI_CYRILLIC},
    {"Azeri (Latin)", 30, wxLANGUAGE_AZERI_LATIN},
    {"Bashkir", 31, wxLANGUAGE_BASHKIR},
    {"Basque", 32, wxLANGUAGE_BASQUE},
    {"Belarusian", 33, wxLANGUAGE_BELARUSIAN},
    {"Bengali", 34, wxLANGUAGE_BENGALI},
    {"Bhutani", 35, wxLANGUAGE_BHUTANI},
    {"Bihari", 36, wxLANGUAGE_BIHARI},
    {"Bislama", 37, wxLANGUAGE_BISLAMA},
    {"Breton", 38, wxLANGUAGE_BRETON},
    {"Bulgarian", 39, wxLANGUAGE_BULGARIAN},
    {"Burmese", 40, wxLANGUAGE_BURMESE},
    {"Cambodian", 41, wxLANGUAGE_CAMBODIAN},
    {"Catalan", 42, wxLANGUAGE_CATALAN},
    {"Chinese", 43, wxLANGUAGE_CHINESE},
    {"Chinese (Simplified)", 44, wxLANGUAGE_CHINESE_SIMPLIFIED},
    {"Chinese (Traditional)", 45, wxLANGUAGE_CHINESE_TRADITIONAL},
    {"Chinese (Hongkong)", 46, wxLANGUAGE_CHINESE_HONGKONG},
    {"Chinese (Macau)", 47, wxLANGUAGE_CHINESE_MACAU},
    {"Chinese (Singapore)", 48, wxLANGUAGE_CHINESE_SINGAPORE},
    {"Chinese (Taiwan)", 49, wxLANGUAGE_CHINESE_TAIWAN},
    {"Corsican", 50, wxLANGUAGE_CORSICAN},
    {"Croatian", 51, wxLANGUAGE_CROATIAN},
    {"Czech", 52, wxLANGUAGE_CZECH},
    {"Danish", 53, wxLANGUAGE_DANISH},
    {"Dutch", 54, wxLANGUAGE_DUTCH},
    {"Dutch (Belgian)", 55, wxLANGUAGE_DUTCH_BELGIAN},
    {"English", 56, wxLANGUAGE_ENGLISH},
    {"English (UK)", 57, wxLANGUAGE_ENGLISH_UK},
    {"English (US)", 58, wxLANGUAGE_ENGLISH_US},
    {"English (Australia)", 59, wxLANGUAGE_ENGLISH_AUSTRALIA},
    {"English (Belize)", 60, wxLANGUAGE_ENGLISH_BELIZE},
    {"English (Botswana)", 61, wxLANGUAGE_ENGLISH_BOTSWANA},
    {"English (Canada)", 62, wxLANGUAGE_ENGLISH_CANADA},
    {"English (Caribbean)", 63, wxLANGUAGE_ENGLISH_CARIBBEAN},
    {"English (Denmark)", 64, wxLANGUAGE_ENGLISH_DENMARK},
    {"English (Eire)", 65, wxLANGUAGE_ENGLISH_EIRE},
    {"English (Jamaica)", 66, wxLANGUAGE_ENGLISH_JAMAICA},
    {"English (New Zealand)", 67, wxLANGUAGE_ENGLISH_NEW_ZEALAND},
    {"English (Philippines)", 68, wxLANGUAGE_ENGLISH_PHILIPPINES},
    {"English (South Africa)", 69, wxLANGUAGE_ENGLISH_SOUTH_AFRICA},
    {"English (Trinidad)", 70, wxLANGUAGE_ENGLISH_TRINIDAD},
    {"English (Zimbabwe)", 71, wxLANGUAGE_ENGLISH_ZIMBABWE},
    {"Esperanto", 72, wxLANGUAGE_ESPERANTO},
    {"Estonian", 73, wxLANGUAGE_ESTONIAN},
    {"Faeroese", 74, wxLANGUAGE_FAEROESE},
    {"Farsi", 75, wxLANGUAGE_FARSI},
    {"Fiji", 76, wxLANGUAGE_FIJI},
    {"Finnish", 77, wxLANGUAGE_FINNISH},
    {"French", 78, wxLANGUAGE_FRENCH},
    {"French (Belgian)", 79, wxLANGUAGE_FRENCH_BELGIAN},
    {"French (Canadian)", 80, wxLANGUAGE_FRENCH_CANADIAN},
    {"French (Luxembourg)", 81, wxLANGUAGE_FRENCH_LUXEMBOURG},
    {"French (Monaco)", 82, wxLANGUAGE_FRENCH_MONACO},
    {"French (Swiss)", 83, wxLANGUAGE_FRENCH_SWISS},
    {"Frisian", 84, wxLANGUAGE_FRISIAN},
    {"Galician", 85, wxLANGUAGE_GALICIAN},
    {"Georgian", 86, wxLANGUAGE_GEORGIAN},
    {"German", 87, wxLANGUAGE_GERMAN},
    {"German (Austrian)", 88, wxLANGUAGE_GERMAN_AUSTRIAN},
    {"German (Belgium)", 89, wxLANGUAGE_GERMAN_BELGIUM},
    {"German (Liechtenstein)", 90, wxLANGUAGE_GERMAN_LIECHTENSTEIN},
    {"German (Luxembourg)", 91, wxLANGUAGE_GERMAN_LUXEMBOURG},
    {"German (Swiss)", 92, wxLANGUAGE_GERMAN_SWISS},
    {"Greek", 93, wxLANGUAGE_GREEK},
    {"Greenlandic", 94, wxLANGUAGE_GREENLANDIC},
    {"Guarani", 95, wxLANGUAGE_GUARANI},
    {"Gujarati", 96, wxLANGUAGE_GUJARATI},
    {"Hausa", 97, wxLANGUAGE_HAUSA},
    {"Hebrew", 98, wxLANGUAGE_HEBREW},
    {"Hindi", 99, wxLANGUAGE_HINDI},
    {"Hungarian", 100, wxLANGUAGE_HUNGARIAN},
    {"Icelandic", 101, wxLANGUAGE_ICELANDIC},
    {"Indonesian", 102, wxLANGUAGE_INDONESIAN},
    {"Interlingua", 103, wxLANGUAGE_INTERLINGUA},
    {"Interlingue", 104, wxLANGUAGE_INTERLINGUE},
    {"Inuktitut", 105, wxLANGUAGE_INUKTITUT},
    {"Inupiak", 106, wxLANGUAGE_INUPIAK},
    {"Irish", 107, wxLANGUAGE_IRISH},
    {"Italian", 108, wxLANGUAGE_ITALIAN},
    {"Italian (Swiss)", 109, wxLANGUAGE_ITALIAN_SWISS},
    {"Japanese", 110, wxLANGUAGE_JAPANESE},
    {"Javanese", 111, wxLANGUAGE_JAVANESE},
    {"Kannada", 112, wxLANGUAGE_KANNADA},
    {"Kashmiri", 113, wxLANGUAGE_KASHMIRI},
    {"Kashmiri (India)", 114, wxLANGUAGE_KASHMIRI_INDIA},
    {"Kazakh", 115, wxLANGUAGE_KAZAKH},
    {"Kernewek", 116, wxLANGUAGE_KERNEWEK},
    {"Kinyarwanda", 117, wxLANGUAGE_KINYARWANDA},
    {"Kirghiz", 118, wxLANGUAGE_KIRGHIZ},
    {"Kirundi", 119, wxLANGUAGE_KIRUNDI},
    {"Konkani", 120, wxLANGUAGE_KONKANI},
    {"Korean", 121, wxLANGUAGE_KOREAN},
    {"Kurdish", 122, wxLANGUAGE_KURDISH},
    {"Laothian", 123, wxLANGUAGE_LAOTHIAN},
    {"Latin", 124, wxLANGUAGE_LATIN},
    {"Latvian", 125, wxLANGUAGE_LATVIAN},
    {"Lingala", 126, wxLANGUAGE_LINGALA},
    {"Lithuanian", 127, wxLANGUAGE_LITHUANIAN},
    {"Macedonian", 128, wxLANGUAGE_MACEDONIAN},
    {"Malagasy", 129, wxLANGUAGE_MALAGASY},
    {"Malay", 130, wxLANGUAGE_MALAY},
    {"Malayalam", 131, wxLANGUAGE_MALAYALAM},
    {"Malay (Brunei Darussalam)", 132, wxLANGUAGE_MALAY_BRUNEI_DARUSSALAM},
    {"Malay (Malaysia)", 133, wxLANGUAGE_MALAY_MALAYSIA},
    {"Maltese", 134, wxLANGUAGE_MALTESE},
    {"Manipuri", 135, wxLANGUAGE_MANIPURI},
    {"Maori", 136, wxLANGUAGE_MAORI},
    {"Marathi", 137, wxLANGUAGE_MARATHI},
    {"Moldavian", 138, wxLANGUAGE_MOLDAVIAN},
    {"Mongolian", 139, wxLANGUAGE_MONGOLIAN},
    {"Nauru", 140, wxLANGUAGE_NAURU},
    {"Nepali", 141, wxLANGUAGE_NEPALI},
    {"Nepali (India)", 142, wxLANGUAGE_NEPALI_INDIA},
    {"Norwegian (Bokmal)", 143, wxLANGUAGE_NORWEGIAN_BOKMAL},
    {"Norwegian (Nynorsk)", 144, wxLANGUAGE_NORWEGIAN_NYNORSK},
    {"Occitan", 145, wxLANGUAGE_OCCITAN},
    {"Oriya", 146, wxLANGUAGE_ORIYA},
    {"Oromo", 147, wxLANGUAGE_OROMO},
    {"Pashto", 148, wxLANGUAGE_PASHTO},
    {"Polish", 149, wxLANGUAGE_POLISH},
    {"Portuguese", 150, wxLANGUAGE_PORTUGUESE},
    {"Portuguese (Brazilian)", 151, wxLANGUAGE_PORTUGUESE_BRAZILIAN},
    {"Punjabi", 152, wxLANGUAGE_PUNJABI},
    {"Quechua", 153, wxLANGUAGE_QUECHUA},
    {"Rhaeto (Romance)", 154, wxLANGUAGE_RHAETO_ROMANCE},
    {"Romanian", 155, wxLANGUAGE_ROMANIAN},
    {"Russian", 156, wxLANGUAGE_RUSSIAN},
    {"Russian (Ukraine)", 157, wxLANGUAGE_RUSSIAN_UKRAINE},
    {"Sami", 536870912, wxLANGUAGE_SAMI},
    {"Samoan", 158, wxLANGUAGE_SAMOAN},
    {"Sangho", 159, wxLANGUAGE_SANGHO},
    {"Sanskrit", 160, wxLANGUAGE_SANSKRIT},
    {"Scots (Gaelic)", 161, wxLANGUAGE_SCOTS_GAELIC},
    {"Serbian", 162, wxLANGUAGE_SERBIAN},
    {"Serbian (Cyrillic)", 163, wxLANGUAGE_SERBIAN_CYRILLIC},
    {"Serbian (Latin)", 164, wxLANGUAGE_SERBIAN_LATIN},
    {"Serbo (Croatian)", 165, wxLANGUAGE_SERBO_CROATIAN},
    {"Sesotho", 166, wxLANGUAGE_SESOTHO},
    {"Setswana", 167, wxLANGUAGE_SETSWANA},
    {"Shona", 168, wxLANGUAGE_SHONA},
    {"Sindhi", 169, wxLANGUAGE_SINDHI},
    {"Sinhalese", 170, wxLANGUAGE_SINHALESE},
    {"Siswati", 171, wxLANGUAGE_SISWATI},
    {"Slovak", 172, wxLANGUAGE_SLOVAK},
    {"Slovenian", 173, wxLANGUAGE_SLOVENIAN},
    {"Somali", 174, wxLANGUAGE_SOMALI},
    {"Spanish", 175, wxLANGUAGE_SPANISH},
    {"Spanish (Argentina)", 176, wxLANGUAGE_SPANISH_ARGENTINA},
    {"Spanish (Bolivia)", 177, wxLANGUAGE_SPANISH_BOLIVIA},
    {"Spanish (Chile)", 178, wxLANGUAGE_SPANISH_CHILE},
    {"Spanish (Colombia)", 179, wxLANGUAGE_SPANISH_COLOMBIA},
    {"Spanish (Costa Rica)", 180, wxLANGUAGE_SPANISH_COSTA_RICA},
    {"Spanish (Dominican Republic)", 181, wxLANGUAGE_SPANISH_DOMINICAN_REPUBLIC},
    {"Spanish (Ecuador)", 182, wxLANGUAGE_SPANISH_ECUADOR},
    {"Spanish (El Salvador)", 183, wxLANGUAGE_SPANISH_EL_SALVADOR},
    {"Spanish (Guatemala)", 184, wxLANGUAGE_SPANISH_GUATEMALA},
    {"Spanish (Honduras)", 185, wxLANGUAGE_SPANISH_HONDURAS},
    {"Spanish (Mexican)", 186, wxLANGUAGE_SPANISH_MEXICAN},
    {"Spanish (Modern)", 187, wxLANGUAGE_SPANISH_MODERN},
    {"Spanish (Nicaragua)", 188, wxLANGUAGE_SPANISH_NICARAGUA},
    {"Spanish (Panama)", 189, wxLANGUAGE_SPANISH_PANAMA},
    {"Spanish (Paraguay)", 190, wxLANGUAGE_SPANISH_PARAGUAY},
    {"Spanish (Peru)", 191, wxLANGUAGE_SPANISH_PERU},
    {"Spanish (Puerto Rico)", 192, wxLANGUAGE_SPANISH_PUERTO_RICO},
    {"Spanish (Uruguay)", 193, wxLANGUAGE_SPANISH_URUGUAY},
    {"Spanish (Us)", 194, wxLANGUAGE_SPANISH_US},
    {"Spanish (Venezuela)", 195, wxLANGUAGE_SPANISH_VENEZUELA},
    {"Sundanese", 196, wxLANGUAGE_SUNDANESE},
    {"Swahili", 197, wxLANGUAGE_SWAHILI},
    {"Swedish", 198, wxLANGUAGE_SWEDISH},
    {"Swedish (Finland)", 199, wxLANGUAGE_SWEDISH_FINLAND},
    {"Tagalog", 200, wxLANGUAGE_TAGALOG},
    {"Tajik", 201, wxLANGUAGE_TAJIK},
    {"Tamil", 202, wxLANGUAGE_TAMIL},
    {"Tatar", 203, wxLANGUAGE_TATAR},
    {"Telugu", 204, wxLANGUAGE_TELUGU},
    {"Thai", 205, wxLANGUAGE_THAI},
    {"Tibetan", 206, wxLANGUAGE_TIBETAN},
    {"Tigrinya", 207, wxLANGUAGE_TIGRINYA},
    {"Tonga", 208, wxLANGUAGE_TONGA},
    {"Tsonga", 209, wxLANGUAGE_TSONGA},
    {"Turkish", 210, wxLANGUAGE_TURKISH},
    {"Turkmen", 211, wxLANGUAGE_TURKMEN},
    {"Twi", 212, wxLANGUAGE_TWI},
    {"Uighur", 213, wxLANGUAGE_UIGHUR},
    {"Ukrainian", 214, wxLANGUAGE_UKRAINIAN},
    {"Urdu", 215, wxLANGUAGE_URDU},
    {"Urdu (India)", 216, wxLANGUAGE_URDU_INDIA},
    {"Urdu (Pakistan)", 217, wxLANGUAGE_URDU_PAKISTAN},
    {"Uzbek", 218, wxLANGUAGE_UZBEK},
    {"Uzbek (Cyrillic)", 219, wxLANGUAGE_UZBEK_CYRILLIC},
    {"Uzbek (Latin)", 220, wxLANGUAGE_UZBEK_LATIN},
    {"Valencian", 536870911, wxLANGUAGE_VALENCIAN},
    {"Vietnamese", 221, wxLANGUAGE_VIETNAMESE},
    {"Volapuk", 222, wxLANGUAGE_VOLAPUK},
    {"Welsh", 223, wxLANGUAGE_WELSH},
    {"Wolof", 224, wxLANGUAGE_WOLOF},
    {"Xhosa", 225, wxLANGUAGE_XHOSA},
    {"Yiddish", 226, wxLANGUAGE_YIDDISH},
    {"Yoruba", 227, wxLANGUAGE_YORUBA},
    {"Zhuang", 228, wxLANGUAGE_ZHUANG},
    {"Zulu", 229, wxLANGUAGE_ZULU},
};
// clang-format on

const size_t nLanguageTableSize = sizeof(LanguageTable) / sizeof(LanguageTable[0]);

namespace {

// The folder, beside the program, that holds the message catalogs.
const char* const TranslationFolder = "Translation";
const char* const EnglishUKName = "English (UK)";
// Entry 0 is British English; at most one catalog per table row follows.
const size_t MaxCatalogChoices = 230;

struct LanguageChoice {
  wxString Name;
  int nNumber{0};
  AString Catalog; // path of the catalog file; empty for none
};

std::vector<LanguageChoice>& Choices() {
  static std::vector<LanguageChoice> List;
  return List;
}

wxLocale* g_Locale = nullptr;
LanguagePrompts g_Prompts;

void ReportWithMessageBox(const wxString& Message, const wxString& Caption) {
  wxMessageBox(Message, Caption, wxOK | wxICON_ERROR, nullptr);
}

int Ask(wxWindow* pParent, const wxArrayString& Names) {
  const wxString Message = Translate("Please Choose Language:");
  const wxString Caption = Translate("Language");
  if (g_Prompts.pChoose)
    return g_Prompts.pChoose(pParent, Message, Caption, Names, g_Prompts.pContext);
  return AskSingleChoice(pParent, Message, Caption, Names);
}

void ReportUnsupported(const wxString& Name) {
  // The name goes in by hand: a translated text is no format to trust.
  wxString Message = Translate("Language %s not supported!");
  Message.Replace("%s", Name, false);
  const wxString Caption = Translate("Error");
  if (g_Prompts.pReportError) {
    g_Prompts.pReportError(Message, Caption, g_Prompts.pContext);
    return;
  }
  ReportWithMessageBox(Message, Caption);
}

// Builds the choice list: British English, then every catalog in the translation folder and
// its subfolders that is named after a language of the table, in the order of their names.
void CollectChoices() {
  std::vector<LanguageChoice>& List = Choices();
  List.clear();
  List.push_back(LanguageChoice{wxString(EnglishUKName), LanguageNumberEnglishUK, AString()});

  AList Files;
  CollectFileNames(AString(TranslationFolder), AString("*.mo"), -1, Files, FILE_ATTR_DIRECTORY, 0);
  for (const AListNode* pNode = Files.GetFirst(); pNode; pNode = pNode->pNext) {
    if (List.size() > MaxCatalogChoices)
      break;
    const AString* pPath = NodeCast<AString>(pNode);
    if (!pPath)
      continue;
    const LanguageTableEntry* pByName = FindLanguageByName(pPath->FileName().StripExtension());
    if (!pByName)
      continue;
    const LanguageTableEntry* pRow = FindLanguageByNumber(pByName->nNumber);
    List.push_back(LanguageChoice{wxString(pRow->pszName), pRow->nNumber, *pPath});
  }
}

const LanguageChoice* FindChoice(int nNumber) {
  for (const LanguageChoice& Choice : Choices()) {
    if (Choice.nNumber == nNumber)
      return &Choice;
  }
  return nullptr;
}

// The toolkit language of a program language number, or wxLANGUAGE_UNKNOWN when the number
// stands for none.  0 asks for the system's own language.
int ToolkitLanguage(int nNumber) {
  if (nNumber == 0)
    return wxLANGUAGE_DEFAULT;
  const LanguageTableEntry* pRow = FindLanguageByNumber(nNumber);
  return pRow ? pRow->nToolkitLanguage : wxLANGUAGE_UNKNOWN;
}

// A catalog begins with seven 32-bit numbers in the byte order its magic number shows:
//   magic 0x950412de, revision, N strings, offset O of the originals' table,
//   offset T of the translations' table, hash table size, hash table offset.
// Each table holds N pairs (length, offset) of 32-bit numbers; a text's bytes run from its
// offset for its length and are followed by a NUL.  The major revision (the high half) must
// be 0.
struct CatalogLayout {
  static constexpr size_t HeaderSize = 28;
  static constexpr size_t Originals = 12;    // where the header gives the originals' table
  static constexpr size_t Translations = 16; // and the translations' table

  struct Entry {
    uint64_t nLength;
    uint64_t nOffset;
  };

  // False when the bytes do not begin with a catalog header of a revision the toolkit reads.
  bool Read(const unsigned char* pData, size_t nData) {
    pBytes = pData;
    if (pBytes == nullptr || nData < HeaderSize)
      return false;
    const uint32_t nMagic = LoadLittleEndian32(pBytes);
    bLittle = nMagic == 0x950412deu;
    if (!bLittle && nMagic != 0xde120495u)
      return false;
    return (Word(4) >> 16) == 0;
  }
  uint32_t Word(size_t nAt) const {
    return bLittle ? LoadLittleEndian32(pBytes + nAt) : LoadBigEndian32(pBytes + nAt);
  }
  uint32_t Count() const { return Word(8); }
  // Text i of the table that the header word at nTableAt gives.
  Entry Text(size_t nTableAt, uint64_t i) const {
    const uint64_t nAt = Word(nTableAt) + i * 8;
    return Entry{Word(size_t(nAt)), Word(size_t(nAt + 4))};
  }

  const unsigned char* pBytes{nullptr};
  bool bLittle{true};
};

// The highest argument number a text may name ("%99$s").
constexpr size_t MaxNumberedArgument = 99;

// The arguments that a printf-style text reads, in argument order: for each its length
// modifier and conversion class ("d" int, "ld" long, "lld" long long, "hd" short, "c", "s",
// "p", "f" double, "Lf" long double, "C" and "S" wide), "*" widths and precisions as ints.
// A text no formatter reads safely gives the single word "!": "%n" (it writes through its
// argument), an unknown conversion, a '%' at the end, numbered arguments mixed with others, or
// numbered ones with a gap, past MaxNumberedArgument or with one number read as two kinds.
std::vector<std::string> FormatArguments(const wxString& Text) {
  const std::vector<std::string> Unsafe{"!"};
  std::vector<std::string> Listed;
  std::vector<std::string> Numbered;
  const size_t nLength = Text.length();
  const auto At = [&](size_t i) {
    return i < nLength ? static_cast<uint32_t>(Text.GetChar(i).GetValue()) : 0u;
  };
  const auto IsDigit = [](uint32_t c) { return c >= '0' && c <= '9'; };
  const auto IsOneOf = [](uint32_t c, const char* pszSet) {
    return c != 0 && c < 128 && std::strchr(pszSet, static_cast<int>(c)) != nullptr;
  };
  // Reads every digit; a number past any argument a formatter takes stays at that bound.
  const auto ReadNumber = [&](size_t& i) {
    size_t n = 0;
    for (; IsDigit(At(i)); ++i)
      n = std::min<size_t>(n * 10 + (At(i) - '0'), MaxNumberedArgument + 1);
    return n;
  };
  for (size_t i = 0; i < nLength; i++) {
    if (At(i) != '%')
      continue;
    ++i;
    if (At(i) == '%')
      continue;
    size_t nNumber = 0;
    const size_t nStart = i;
    if (IsDigit(At(i))) {
      nNumber = ReadNumber(i);
      if (At(i) == '$' && nNumber > 0)
        ++i;
      else {
        nNumber = 0;
        i = nStart;
      }
    }
    std::vector<std::string> Stars;
    // A width or a precision: digits, or '*' for an int argument of its own.
    const auto SkipWidth = [&] {
      if (At(i) != '*') {
        ReadNumber(i);
        return;
      }
      Stars.push_back("d");
      ++i;
    };
    while (IsOneOf(At(i), "-+ #0'"))
      ++i;
    SkipWidth();
    if (At(i) == '.') {
      ++i;
      SkipWidth();
    }
    std::string Kind;
    while (IsOneOf(At(i), "hlLqjzt") && Kind.size() < 2)
      Kind += static_cast<char>(At(i++));
    if (Kind == "q")
      Kind = "ll";
    const uint32_t c = At(i);
    if (!IsOneOf(c, "diouxXcspeEfFgGaACS"))
      return Unsafe;
    if (IsOneOf(c, "diouxX"))
      Kind += 'd';
    else if (IsOneOf(c, "eEfFgGaA"))
      Kind += 'f';
    else
      Kind += static_cast<char>(c);
    if (nNumber == 0) {
      Listed.insert(Listed.end(), Stars.begin(), Stars.end());
      Listed.push_back(Kind);
      continue;
    }
    // Numbered arguments take their widths from numbered arguments too; "*" is not one.
    if (!Stars.empty() || nNumber > MaxNumberedArgument)
      return Unsafe;
    if (Numbered.size() < nNumber)
      Numbered.resize(nNumber);
    if (!Numbered[nNumber - 1].empty() && Numbered[nNumber - 1] != Kind)
      return Unsafe;
    Numbered[nNumber - 1] = Kind;
  }
  if (Numbered.empty())
    return Listed;
  if (!Listed.empty())
    return Unsafe;
  for (const std::string& Kind : Numbered)
    if (Kind.empty())
      return Unsafe;
  return Numbered;
}

// The most entries one diagnostic names.
constexpr uint32_t MaxNamedEntries = 10;

// Names once, for the catalog at Path, the entries whose translations Translate will not use
// because their conversions differ from their originals'.  The bytes are a sound catalog.
void ReportOtherConversions(const unsigned char* pBytes, size_t nSize, const wxString& Path) {
  CatalogLayout Catalog;
  if (!Catalog.Read(pBytes, nSize))
    return;
  const auto TextOf = [&](size_t nTableAt, uint32_t i) {
    const CatalogLayout::Entry Entry = Catalog.Text(nTableAt, i);
    // Up to the first NUL: a plural entry's singular, which is what Translate looks up.
    const char* pText = reinterpret_cast<const char*>(pBytes + Entry.nOffset);
    return ToolkitText(pText, strnlen(pText, size_t(Entry.nLength)));
  };
  uint32_t nOther = 0;
  AString Named;
  for (uint32_t i = 0; i < Catalog.Count(); i++) {
    const wxString Original = TextOf(CatalogLayout::Originals, i);
    if (Original.empty() || HasSameConversions(Original, TextOf(CatalogLayout::Translations, i)))
      continue;
    if (++nOther > MaxNamedEntries)
      continue;
    wxString Shown = ShownText(Original);
    Shown.Replace("\n", "\\n");
    Named += Named.nLength > 0 ? ", \"" : "\"";
    Named += Shown.utf8_str().data();
    Named += "\"";
  }
  if (nOther == 0)
    return;
  DebugPrint("%s: %u translations with other conversions than their originals are not used: "
             "%s%s\n",
             Path.utf8_str().data(), nOther, Named.pText, nOther > MaxNamedEntries ? ", ..." : "");
}

// The largest catalog file read.
constexpr size_t MaxCatalogBytes = 64u << 20;

// Loads one known catalog file, wherever it lies under the translation folder, for the
// language in force; every other domain is looked up in the usual places.  The usual lookup
// only searches the language's own subfolders of each prefix, so a catalog that lies in the
// translation folder itself would never be found.
class ChosenCatalogLoader : public wxFileTranslationsLoader {
public:
  ChosenCatalogLoader(const wxString& Domain, const wxString& Path, const wxString& Language)
      : Domain(Domain), Path(Path), Language(Language) {}

  wxMsgCatalog* LoadCatalog(const wxString& RequestedDomain, const wxString& Lang) override {
    if (RequestedDomain != Domain)
      return wxFileTranslationsLoader::LoadCatalog(RequestedDomain, Lang);
    // Read here and checked before the toolkit sees it: its reader trusts the offsets.
    std::vector<unsigned char> Bytes;
    if (ReadRegularFile(Path.utf8_str().data(), Bytes, MaxCatalogBytes) != WholeFileRead::Read ||
        !IsSoundCatalog(Bytes.data(), Bytes.size()))
      return nullptr;
    ReportOtherConversions(Bytes.data(), Bytes.size(), Path);
    wxCharBuffer Data(Bytes.size());
    memcpy(Data.data(), Bytes.data(), Bytes.size());
    return wxMsgCatalog::CreateFromData(Data, Domain);
  }

  wxArrayString GetAvailableTranslations(const wxString& RequestedDomain) const override {
    wxArrayString Languages = wxFileTranslationsLoader::GetAvailableTranslations(RequestedDomain);
    if (RequestedDomain == Domain && !Language.empty()) {
      Languages.push_back(Language);
      Languages.push_back(Language.BeforeFirst('_'));
    }
    return Languages;
  }

private:
  wxString Domain;
  wxString Path;
  wxString Language;
};

void AddChosenCatalog(const AString& Catalog) {
  wxTranslations* pTranslations = wxTranslations::Get();
  if (!pTranslations || !g_Locale)
    return;
  const wxString Domain = wxString::FromUTF8(Catalog.FileName().StripExtension().pText);
  const wxString Path = wxString::FromUTF8(Catalog.pText);
  pTranslations->SetLoader(new ChosenCatalogLoader(Domain, Path, g_Locale->GetCanonicalName()));
  // A broken catalog file is reported here, not in a log window.
  wxLogNull NoToolkitLog;
  if (!g_Locale->AddCatalog(Domain))
    DebugPrint("Cannot load the message catalog %s\n", Catalog.pText);
}

bool Install(int nNumber, const LanguageChoice* pChoice) {
  delete g_Locale;
  g_Locale = new wxLocale();
  const int nLanguage = ToolkitLanguage(nNumber);
  bool bInstalled = false;
  if (nLanguage != wxLANGUAGE_UNKNOWN) {
    // The user is told below; the toolkit's own warning would open a second window.
    wxLogNull NoToolkitLog;
    bInstalled = g_Locale->Init(nLanguage, wxLOCALE_DONT_LOAD_DEFAULT);
  }
  // The program's texts are British English already, so that language needs nothing of the
  // system: a system without its C library locale still gets it, instead of an error box at
  // every start.  So does a language whose catalogue the program has: the toolkit refuses a
  // language the C library has no locale for (one that was never generated), but the texts
  // come from the catalogue all the same, and numbers are written the library's way whatever
  // the locale.
  const bool bCatalog = pChoice != nullptr && pChoice->Catalog.nLength > 0;
  if (!bInstalled && nNumber != LanguageNumberEnglishUK) {
    if (!bCatalog) {
      const LanguageTableEntry* pRow = FindLanguageByNumber(nNumber);
      ReportUnsupported(pChoice != nullptr ? pChoice->Name
                        : pRow != nullptr  ? wxString(pRow->pszName)
                                           : wxString());
      return false;
    }
    DebugPrint("The system has no locale for language %d: its texts come from %s alone\n", nNumber,
               pChoice->Catalog.pText);
  }
  wxLocale::AddCatalogLookupPathPrefix(TranslationFolder);
  if (bCatalog)
    AddChosenCatalog(pChoice->Catalog);
  WriteSettingInt(ToolkitSettings::Locale, nNumber);
  return true;
}

} // namespace

const LanguageTableEntry* FindLanguageByNumber(int nNumber) {
  for (size_t i = 0; i < nLanguageTableSize; ++i) {
    if (LanguageTable[i].nNumber == nNumber)
      return &LanguageTable[i];
  }
  return nullptr;
}

const LanguageTableEntry* FindLanguageByName(const AString& Name) {
  for (size_t i = 0; i < nLanguageTableSize; ++i) {
    if (AsciiCompareNoCase(LanguageTable[i].pszName, Name.pText) == 0)
      return &LanguageTable[i];
  }
  return nullptr;
}

bool IsSoundCatalog(const unsigned char* pBytes, size_t nSize) {
  CatalogLayout Catalog;
  if (!Catalog.Read(pBytes, nSize))
    return false;
  const uint64_t nCount = Catalog.Count();
  for (const size_t nTableAt : {CatalogLayout::Originals, CatalogLayout::Translations}) {
    if (Catalog.Word(nTableAt) + nCount * 8 > nSize)
      return false;
    for (uint64_t i = 0; i < nCount; i++) {
      const CatalogLayout::Entry Text = Catalog.Text(nTableAt, i);
      if (Text.nOffset + Text.nLength >= nSize || pBytes[Text.nOffset + Text.nLength] != 0)
        return false;
    }
  }
  return true;
}

bool HasSameConversions(const wxString& Original, const wxString& Translation) {
  return FormatArguments(Original) == FormatArguments(Translation);
}

wxString Translate(const wxString& Text) {
  wxLocale* pLocale = wxGetLocale();
  if (!pLocale)
    return Text;
  // Callers format some translations with the original's arguments: a translator's slip such
  // as "%s" for "%u" would make the formatter read an int as a text and crash the window.
  const wxString& Translated = pLocale->GetString(Text);
  if (Translated == Text || HasSameConversions(Text, Translated))
    return Translated;
  return Text;
}

bool LanguageSelection(wxWindow* pParent, bool bForced) {
  int nNumber = ReadSettingInt(ToolkitSettings::Locale);
  CollectChoices();
  const std::vector<LanguageChoice>& List = Choices();

  const LanguageChoice* pChoice = nullptr;
  if (bForced || nNumber == -1) {
    wxArrayString Names;
    for (const LanguageChoice& Choice : List)
      Names.push_back(Choice.Name);
    const int nIndex = Ask(pParent, Names);
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < List.size()) {
      pChoice = &List[static_cast<size_t>(nIndex)];
      nNumber = pChoice->nNumber;
    } else {
      // Cancelled: keep the language in force, or install nothing when none was chosen yet.
      if (nNumber == -1)
        return true;
      pChoice = FindChoice(nNumber);
    }
  } else {
    pChoice = FindChoice(nNumber);
  }
  return Install(nNumber, pChoice);
}

void ReleaseLocale() {
  delete g_Locale;
  g_Locale = nullptr;
}

wxLocale* GetInstalledLocale() {
  return g_Locale;
}

size_t GetLanguageChoiceCount() {
  return Choices().size();
}

bool GetLanguageChoice(size_t nIndex, wxString& Name, int& nNumber, AString& Catalog) {
  const std::vector<LanguageChoice>& List = Choices();
  if (nIndex >= List.size())
    return false;
  Name = List[nIndex].Name;
  nNumber = List[nIndex].nNumber;
  Catalog = List[nIndex].Catalog;
  return true;
}

void SetLanguagePrompts(const LanguagePrompts* pPrompts) {
  g_Prompts = pPrompts ? *pPrompts : LanguagePrompts();
}

int AskSingleChoice(wxWindow* pParent, const wxString& Message, const wxString& Caption,
                    const wxArrayString& Names) {
  // The toolkit's dialog, with its list in reach.
  class ChoiceDialog : public wxSingleChoiceDialog {
  public:
    using wxSingleChoiceDialog::wxSingleChoiceDialog;
    wxWindow* List() const { return m_listbox; }
  };
  ChoiceDialog Dialog(pParent, Message, Caption, Names);
  Dialog.SetSelection(0);
  // The dialog fits itself to a list a few rows high, less than GTK's scrolled list needs
  // for its scroll bar.  The list is given room for several rows as its least size, so that
  // no window manager's frame, taken out of the dialog's size, can squeeze it below that.
  wxWindow* pList = Dialog.List();
  if (pList != nullptr && Dialog.GetSizer() != nullptr) {
    wxSize Least = pList->GetEffectiveMinSize();
    Least.IncTo(Dialog.FromDIP(wxSize(260, 160)));
    pList->SetMinSize(Least);
    Dialog.GetSizer()->SetSizeHints(&Dialog);
  }
  Dialog.Centre();
  return Dialog.ShowModal() == wxID_OK ? Dialog.GetSelection() : -1;
}
