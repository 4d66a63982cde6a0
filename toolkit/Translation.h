#pragma once

// Translation of the texts the user sees, and the choice of the program's language.
//
// Every user-visible text is written in the program as an English literal and passed through
// Translate when it is shown.  LanguageSelection installs the process-wide locale: at start-up
// it restores the language the user chose before (the user setting "locale", the language's
// number as decimal text, "-1" for none chosen yet) or asks for one; the connection dialog's
// Language button calls it again, forced, to let the user change it.  ReleaseLocale deletes the
// locale at exit.
//
// The choice offers "English (UK)", which needs no catalog, and one entry per message catalog
// (*.mo) found in the folder "Translation" (relative to the current directory) or its
// subfolders whose name, without its extension and ignoring letter case, is a name of the
// language table: "french.mo" offers "French".
//
// Language numbers are the program's own and stay the same from release to release, since the
// user settings keep them ("English (UK)" 57, "French" 78, "German" 87): they run 2, 3, 4 ... in
// table order, except "Sami" (536870912) and "Valencian" (536870911).  Each row also names the
// toolkit language it stands for.

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/string.h>

#include <cstddef>

#include "lib/strsup.h"

class wxWindow;

struct LanguageTableEntry {
  const char* pszName;  // the display name
  int nNumber;          // the program's language number (what "locale" stores)
  int nToolkitLanguage; // the toolkit's wxLanguage value for it
};

extern const LanguageTableEntry LanguageTable[];
extern const size_t nLanguageTableSize; // 230

// The number of British English, entry 0 of every choice list.
constexpr int LanguageNumberEnglishUK = 57;

// The first table row with this number, or null.
const LanguageTableEntry* FindLanguageByNumber(int nNumber);
// The table row of this display name (letter case ignored), or null.
const LanguageTableEntry* FindLanguageByName(const AString& Name);

// Whether nSize bytes hold a message catalog whose tables and texts all lie inside them:
// the catalog magic number in either byte order, a revision the toolkit reads, and every
// original and translated text within the bytes and followed by its NUL.  The toolkit's
// catalog reader trusts these offsets, so a cut-off or damaged file would make it read past
// its end.
bool IsSoundCatalog(const unsigned char* pBytes, size_t nSize);

// Whether a translation reads the same arguments as its original when both are given to a
// printf-style formatter: the same conversions, argument by argument, in kind and size ("%u"
// and "%d" read the same int; "%lu", "%s" and "%f" do not), numbered arguments ("%2$s")
// matched by number; flags, widths and precisions may differ.  A text no formatter reads
// safely ("%n", an unknown conversion, a lone "%" at its end) matches only another such text.
bool HasSameConversions(const wxString& Original, const wxString& Translation);

// The text's translation in the current locale's catalogs; the text itself when no catalog
// has it, no locale is installed, or the translation has other conversions than the text
// (see HasSameConversions), so that any caller may hand the result to a formatter with the
// original's arguments.  Loading a catalog names such entries once in the diagnostics.
wxString Translate(const wxString& Text);

// Chooses and installs the language.  With bForced false and a stored choice, the stored
// language is installed without asking; otherwise the user is asked (parent may be null).
// Cancelling the very first question installs nothing and keeps "locale" at -1.  True when a
// locale was installed or nothing had to be; false when the system cannot set the language and
// the program has no catalogue for it (the user is told, and "locale" keeps its old value).  A
// language whose catalogue the program has is installed also where the system has no locale for
// it: the texts are the catalogue's, the rest stays as the system's locale has it.  British
// English, the language of the program's own texts, never fails.
bool LanguageSelection(wxWindow* pParent, bool bForced);

// Deletes the installed locale, if any.
void ReleaseLocale();

// The locale LanguageSelection installed, or null.
wxLocale* GetInstalledLocale();

// The entries that the last LanguageSelection offered: 0 is "English (UK)" without a catalog;
// the others carry the path of their catalog file.  False for an index out of range.
size_t GetLanguageChoiceCount();
bool GetLanguageChoice(size_t nIndex, wxString& Name, int& nNumber, AString& Catalog);

// Asks the user to pick one of Names in a modal list, the first one selected; the list is given
// room for several rows whatever their number.  The index chosen, or -1 when cancelled.
int AskSingleChoice(wxWindow* pParent, const wxString& Message, const wxString& Caption,
                    const wxArrayString& Names);

// The two questions LanguageSelection may put to the user.  Tests and scripted runs replace
// them so that nothing waits on a modal window; null members (or a null pointer to
// SetLanguagePrompts) restore the toolkit's own dialogs.
struct LanguagePrompts {
  // The index of the chosen name, or -1 when the question was cancelled.
  int (*pChoose)(wxWindow* pParent, const wxString& Message, const wxString& Caption,
                 const wxArrayString& Names, void* pContext){nullptr};
  // Tells the user that a language cannot be set.
  void (*pReportError)(const wxString& Message, const wxString& Caption, void* pContext){nullptr};
  void* pContext{nullptr};
};
void SetLanguagePrompts(const LanguagePrompts* pPrompts);
