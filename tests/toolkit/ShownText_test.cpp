// Outside texts cut to a readable length before the toolkit lays them out.
#include "toolkit/ShownText.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

std::string ToUtf8(const wxString& Text) {
  return std::string(Text.utf8_str());
}

std::string Repeat(const std::string& s, size_t nTimes) {
  std::string sOut;
  for (size_t i = 0; i < nTimes; i++)
    sOut += s;
  return sOut;
}

const std::string Ellipsis = "\xe2\x80\xa6";
// Two bytes in UTF-8, one character.
const std::string UUmlaut = "\xc3\xbc";

// An outside text, how it is cut, and what is shown of it.
struct CutCase {
  const char* pszName;
  std::string sIn;
  ShownCut Cut;
  std::string sWant;
};

TEST(ShownText, LongTextsAreCutBetweenCharacters) {
  const std::string sMost = Repeat("a", 80);
  const CutCase aCases[] = {
      {"short", "Door Contact", ShownCut::AtEnd, "Door Contact"},
      {"empty", "", ShownCut::AtEnd, ""},
      {"exactly the most", sMost, ShownCut::AtEnd, sMost},
      {"one more", sMost + "b", ShownCut::AtEnd, Repeat("a", 79) + Ellipsis},
      {"one more, cut in the middle", "x" + sMost, ShownCut::InMiddle,
       "x" + Repeat("a", 39) + Ellipsis + Repeat("a", 39)},
      // Characters are counted, not bytes: 80 two-byte letters are shown whole.
      {"two-byte letters", Repeat(UUmlaut, 80), ShownCut::AtEnd, Repeat(UUmlaut, 80)},
      {"two-byte letters, cut", Repeat(UUmlaut, 81), ShownCut::AtEnd,
       Repeat(UUmlaut, 79) + Ellipsis},
      {"a path keeps its file name", "/home/" + Repeat("d", 300) + "/recording.txt",
       ShownCut::InMiddle,
       "/home/" + Repeat("d", 34) + Ellipsis + Repeat("d", 25) + "/recording.txt"},
      {"four-byte letters at both ends", Repeat("\xf0\x9f\x93\xa1", 200), ShownCut::InMiddle,
       Repeat("\xf0\x9f\x93\xa1", 40) + Ellipsis + Repeat("\xf0\x9f\x93\xa1", 39)},
      // No UTF-8: one character per byte, still 80 in all.
      {"8-bit text", Repeat("\xe9", 500), ShownCut::AtEnd, Repeat("\xc3\xa9", 79) + Ellipsis},
  };
  for (const CutCase& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const AString In(c.sIn.data(), static_cast<int>(c.sIn.size()));
    const wxString Shown = ShownText(In, c.Cut);
    EXPECT_EQ(ToUtf8(Shown), c.sWant);
    EXPECT_LE(Shown.length(), MaxShownCharacters);
    // A toolkit text already converted is cut alike.
    EXPECT_EQ(ToUtf8(ShownText(wxString::FromUTF8(c.sWant.data(), c.sWant.size()), c.Cut)),
              c.sWant);
  }
}

// A text of megabytes is cut reading only its two ends: the pages between them are made
// unreadable, so a read of them would end the test with a fault.
TEST(ShownText, OnlyTheEndsOfAHugeTextAreRead) {
  const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t nBytes = 4096 * nPage;
  char* pText = static_cast<char*>(
      mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pText, MAP_FAILED);
  memset(pText, 'x', nBytes);
  memcpy(pText, "Start", 5);
  memcpy(pText + nBytes - 3, "End", 3);
  ASSERT_EQ(mprotect(pText + nPage, nBytes - 2 * nPage, PROT_NONE), 0);
  const std::string sEnd = ToUtf8(ShownText(pText, nBytes));
  const std::string sMiddle = ToUtf8(ShownText(pText, nBytes, ShownCut::InMiddle));
  munmap(pText, nBytes);
  EXPECT_EQ(sEnd, "Start" + Repeat("x", 74) + Ellipsis);
  EXPECT_EQ(sMiddle, "Start" + Repeat("x", 35) + Ellipsis + Repeat("x", 36) + "End");
}

// Direction controls in an outside text would have it drawn in another order than its
// characters come: each is shown as the replacement character instead, in every way a text is
// cut or shown.
TEST(ShownText, DirectionControlsDoNotTurnTheText) {
  const std::string Replaced = "\xef\xbf\xbd";
  const std::string Override = "\xe2\x80\xae"; // U+202E, right-to-left override
  const std::string sLong = Repeat("a", 100) + Override + "gpj.exe";
  const CutCase aCases[] = {
      {"override", "report-" + Override + "gpj.exe", ShownCut::AtEnd,
       "report-" + Replaced + "gpj.exe"},
      // The first and last of each range, and the characters just outside them.
      {"embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
       ShownCut::AtEnd, Repeat(Replaced, 4)},
      {"isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", ShownCut::AtEnd,
       Repeat(Replaced, 4)},
      {"neighbours", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", ShownCut::AtEnd,
       "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      // In the part kept of a long text, whichever end that is.
      {"cut in the middle", sLong, ShownCut::InMiddle,
       Repeat("a", 40) + Ellipsis + Repeat("a", 31) + Replaced + "gpj.exe"},
      {"cut at the end", Override + sLong, ShownCut::AtEnd, Replaced + Repeat("a", 78) + Ellipsis},
  };
  for (const CutCase& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const AString In(c.sIn.data(), static_cast<int>(c.sIn.size()));
    EXPECT_EQ(ToUtf8(ShownText(In, c.Cut)), c.sWant);
    EXPECT_EQ(ToUtf8(ShownText(wxString::FromUTF8(c.sIn.data(), c.sIn.size()), c.Cut)), c.sWant);
  }
  EXPECT_EQ(ToUtf8(ShownPath(wxString::FromUTF8("/home/u/" + Override + "txt.exe"))),
            "/home/u/" + Replaced + "txt.exe");
  // A field the user edits gets the text as it is.
  EXPECT_EQ(ToUtf8(ToolkitText(AString(("a" + Override + "b").c_str()))), "a" + Override + "b");
}

TEST(ShownText, ByteTextTakesOneCharacterPerByte) {
  const std::string sLatin1 = "T\xfcr " + Repeat("z", 200) + " Kontakt";
  const AString Text(sLatin1.data(), static_cast<int>(sLatin1.size()));
  EXPECT_EQ(ToUtf8(ByteText(AString("T\xfcr"))), "T" + UUmlaut + "r");
  EXPECT_EQ(ToUtf8(ByteText(AString("Door\0Contact", 12))), "Door"); // a C text ends at its NUL
  EXPECT_EQ(ToUtf8(ByteText(Text)), "T" + UUmlaut + "r " + Repeat("z", 75) + Ellipsis);
  EXPECT_EQ(ToUtf8(ByteText(Text, ShownCut::InMiddle)),
            "T" + UUmlaut + "r " + Repeat("z", 36) + Ellipsis + Repeat("z", 31) + " Kontakt");
}

// A path is shown whole, its lines broken after a '/' once they would pass the width.
TEST(ShownText, PathsAreShownWholeInLines) {
  const std::string sFolder = "/" + Repeat("a", 50) + "/" + Repeat("b", 40) + "/";
  const std::string sName = Repeat("c", 100) + ".pdf";
  const struct {
    std::string sPath;
    std::string sShown;
  } Rows[] = {
      {"", ""},
      {"/usr/share/doc/guide.pdf", "/usr/share/doc/guide.pdf"},
      {sFolder + "x.pdf", "/" + Repeat("a", 50) + "/\n" + Repeat("b", 40) + "/x.pdf"},
      // A name longer than a line has a line of its own, whole.
      {sFolder + sName, "/" + Repeat("a", 50) + "/\n" + Repeat("b", 40) + "/\n" + sName},
      {"relative/" + sName, "relative/\n" + sName},
  };
  for (const auto& Row : Rows)
    EXPECT_EQ(ToUtf8(ShownPath(wxString::FromUTF8(Row.sPath))), Row.sShown) << Row.sPath;
}

} // namespace
