/*
 * Checks AString through its public pText and nLength as well as through its methods, so that the
 * storage rules are tested along with the results. IsSharedEmpty tells whether a string holds the
 * one shared empty text instead of an array of its own, and ExpectText checks the text and the
 * recorded length together. The first group covers construction, assignment, moves and who owns
 * the array; the later ones cover substrings, joining, comparison, ASCII case folding and the use
 * of a string as a node of an AList.
 */
#include "lib/strsup.h"

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// The pointer is compared, not the characters: a string that owns an array holding just a NUL also
// has length 0 but does not share the empty text.
bool IsSharedEmpty(const AString& s) {
  return s.pText == AString::EmptyText() && s.nLength == 0;
}

// The length must always be the length of the text up to its NUL.
void ExpectText(const AString& s, const char* pszWant) {
  // Text and length are checked apart: "ab" with a recorded length of 5 passes this line and fails
  // the next.
  EXPECT_STREQ(s.pText, pszWant);
  EXPECT_EQ(s.nLength, int(strlen(s.pText)));
}

} // namespace

TEST(AStringStorage, EveryEmptyStringSharesTheEmptyText) {
  AString Default;
  AString FromNull(static_cast<const char*>(nullptr));
  AString FromEmpty("");
  AString FromZeroLength("abc", 0);
  // The cast selects the constructor that takes another AString; a bare nullptr would also fit the
  // const char* one used above.
  AString FromNullSource(static_cast<const AString*>(nullptr), 5);
  AString Cleared("abc");
  Cleared.Clear();
  AString AssignedNull("abc");
  AssignedNull = static_cast<const char*>(nullptr);
  AString AssignedEmptyText("abc");
  // The source is the shared text itself, with -1 for no limit. The string must point at it again,
  // not copy it into a new array.
  AssignedEmptyText.Assign(AString::EmptyText(), -1);
  for (const AString* p : {&Default, &FromNull, &FromEmpty, &FromZeroLength, &FromNullSource,
                           &Cleared, &AssignedNull, &AssignedEmptyText})
    EXPECT_TRUE(IsSharedEmpty(*p));
}

// The length is an upper limit: 10 on "abc" takes the three characters there are, a negative
// length takes all, and a null text counts as empty whatever the length.
TEST(AStringStorage, AssignTakesAtMostLenCharacters) {
  struct Case {
    const char* pszText;
    int nLen;
    const char* pszWant;
  } const aCases[] = {
      {"abcdef", 3, "abc"}, {"abc", 10, "abc"}, {"abc", -1, "abc"},
      {"abc", 0, ""},       {nullptr, 3, ""},   {"abc", 1, "a"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText ? c.pszText : "(null)");
    // "abc" occurs with four lengths, so the text alone would not tell which case failed.
    SCOPED_TRACE(c.nLen);
    // Starting from "old" shows that the cases with an empty result really replace the former
    // text.
    AString s("old");
    EXPECT_TRUE(s.Assign(c.pszText, c.nLen));
    ExpectText(s, c.pszWant);
  }
}

TEST(AStringStorage, UnclippedAssignAndAppendStopAtAnInnerNul) {
  const char acSource[] = {'a', 'b', 0, 'c', 'd'};
  AString s;
  // The NUL at index 2 ends the text although 5 bytes are offered. Recording 5 as the length would
  // disagree with strlen, which gives 2.
  EXPECT_TRUE(s.Assign(acSource, 5, false));
  ExpectText(s, "ab");
  EXPECT_TRUE(s.Append(acSource, 5, false));
  ExpectText(s, "abab");
  // Without a NUL among the len bytes, exactly len bytes are taken (no terminator read).
  const char acNoNul[] = {'x', 'y', 'z'};
  EXPECT_TRUE(s.Assign(acNoNul, 3, false));
  ExpectText(s, "xyz");
  EXPECT_TRUE(s.Append(acNoNul, 2, false));
  ExpectText(s, "xyzxy");
}

TEST(AStringStorage, SourcesInsideTheStringItself) {
  AString s("abcdef");
  // The source lies in the array being replaced, so its characters must be taken before that array
  // is freed or overwritten: three from offset 2 of "abcdef" are "cde".
  s.Assign(s.pText + 2, 3);
  ExpectText(s, "cde");
  s = s;
  ExpectText(s, "cde");
  s.Append(s.pText, 2);
  ExpectText(s, "cdecd");
  // Source and target are one object: the 5 characters to add must still be readable, and still
  // counted as 5, once the string has grown to 10.
  s += s;
  ExpectText(s, "cdecdcdecd");
  s.Assign(s);
  ExpectText(s, "cdecdcdecd");
}

TEST(AStringStorage, NullTextsCountAsEmpty) {
  AString s("ab");
  EXPECT_TRUE(s.Append(nullptr));
  EXPECT_TRUE(s.Append(nullptr, 5, false));
  s += static_cast<const char*>(nullptr);
  ExpectText(s, "ab");
  ExpectText(s + static_cast<const char*>(nullptr), "ab");
  // With the null text on the left a non-member operator does the work, so it needs its own check.
  ExpectText(static_cast<const char*>(nullptr) + s, "ab");

  AString Empty;
  EXPECT_TRUE(Empty == static_cast<const char*>(nullptr));
  EXPECT_TRUE(static_cast<const char*>(nullptr) == Empty);
  EXPECT_TRUE(s != static_cast<const char*>(nullptr));
  // Null sorts as the empty text, which comes before "ab".
  EXPECT_FALSE(s < static_cast<const char*>(nullptr));
  EXPECT_TRUE(static_cast<const char*>(nullptr) < s);
  EXPECT_EQ(s.CommonPrefixLengthNoCase(static_cast<const char*>(nullptr)), 0);
  // An empty text is a prefix of every text, and a prefix compares as equal here.
  EXPECT_EQ(s.ComparePrefixNoCase(static_cast<const char*>(nullptr)), 0);
  s.MatchCase(static_cast<const char*>(nullptr));
  ExpectText(s, "ab");
}

TEST(AStringStorage, CharBoolAndMoves) {
  ExpectText(AString('x'), "x");
  // Stored as a character, the NUL would give a length of 1 for a text that strlen measures as 0.
  EXPECT_TRUE(IsSharedEmpty(AString('\0')));
  AString s("abc");
  s = '\0';
  EXPECT_TRUE(IsSharedEmpty(s));
  s += 'q';
  s += '\0';
  ExpectText(s, "q");
  // A bool must not be taken as a char: true would become the byte 1 and false an empty string.
  ExpectText(AString(true), "1");
  ExpectText(AString(false), "0");
  s = true;
  ExpectText(s, "1");

  AString Source("moved");
  AString Target(std::move(Source));
  ExpectText(Target, "moved");
  // The source of a move falls back to the shared empty text, so it stays usable; the next line
  // assigns to it.
  EXPECT_TRUE(IsSharedEmpty(Source));
  Source = std::move(Target);
  ExpectText(Source, "moved");
  EXPECT_TRUE(IsSharedEmpty(Target));
}

// Assignment changes a node's text and leaves pPrev and pNext alone. If the links came along,
// pFirst would take those of Outside, which is in no list, and lose pSecond.
TEST(AStringStorage, MovingAListMemberKeepsItsLinks) {
  AList List;
  AString* pFirst = new AString("first");
  AString* pSecond = new AString("second");
  List.Append(pFirst);
  List.Append(pSecond);
  AString Outside("outside");
  *pFirst = std::move(Outside);
  *pSecond = *pFirst;
  EXPECT_EQ(pFirst->pNext, pSecond);
  EXPECT_EQ(pSecond->pPrev, pFirst);
  EXPECT_EQ(List.GetLast(), pSecond);
  ExpectText(*pSecond, "outside");
  // A copy belongs to no list, although its source has a next node.
  AString Copy(*pFirst);
  EXPECT_EQ(Copy.pPrev, nullptr);
  EXPECT_EQ(Copy.pNext, nullptr);
}

TEST(AStringStorage, ReleaseAndAdoptBuffers) {
  AString Empty;
  // Starting at -1 makes the expected 0 prove that ReleaseBuffer wrote the length.
  int nLength = -1;
  // The caller must delete[] what it gets. The shared empty text cannot be handed out for that, so
  // an empty string gives a fresh array with just a NUL.
  char* pEmpty = Empty.ReleaseBuffer(&nLength);
  ASSERT_NE(pEmpty, nullptr);
  EXPECT_NE(pEmpty, AString::EmptyText());
  EXPECT_EQ(pEmpty[0], 0);
  EXPECT_EQ(nLength, 0);
  EXPECT_TRUE(IsSharedEmpty(Empty));
  delete[] pEmpty;

  AString s("hello");
  const char* pOld = s.pText;
  char* pText = s.ReleaseBuffer(&nLength);
  // The same array changes hands without a copy, and the string is left with the shared empty
  // text.
  EXPECT_EQ(pText, pOld);
  EXPECT_EQ(nLength, 5);
  EXPECT_TRUE(IsSharedEmpty(s));

  // The string owns the array again and counts its length anew, so pText must not be deleted here.
  s.AdoptBuffer(pText);
  EXPECT_EQ(s.pText, pOld);
  ExpectText(s, "hello");
  // Adopting the array the string already owns keeps it (and does not free it).
  s.AdoptBuffer(const_cast<char*>(s.pText));
  ExpectText(s, "hello");
  s.AdoptBuffer(nullptr);
  EXPECT_TRUE(IsSharedEmpty(s));
  // An adopted empty buffer is owned (and freed) like any other text.
  s.AdoptBuffer(new char[1]{0});
  EXPECT_EQ(s.nLength, 0);
  EXPECT_NE(s.pText, AString::EmptyText());
  s = "next";
  ExpectText(s, "next");
}

// The limits differ by method: Left(10) and Mid(4, 10) give what there is, but Right(4) of three
// characters gives an empty string. Trim takes blanks off the front only.
TEST(AStringSubstrings, LeftMidRightTrim) {
  const AString Abc("abc");
  const AString Abcdef("abcdef");
  struct Case {
    const char* pszName;
    AString Got;
    const char* pszWant;
  } const aCases[] = {
      {"Left(2)", Abc.Left(2), "ab"},
      {"Left(10)", Abc.Left(10), "abc"},
      {"Left(0)", Abc.Left(0), ""},
      {"Left(-1)", Abc.Left(-1), ""},
      {"Right(2)", Abc.Right(2), "bc"},
      {"Right(3)", Abc.Right(3), "abc"},
      {"Right(4)", Abc.Right(4), ""},
      {"Right(0)", Abc.Right(0), ""},
      {"Mid(1)", Abcdef.Mid(1), "bcdef"},
      {"Mid(4,10)", Abcdef.Mid(4, 10), "ef"},
      {"Mid(1,2)", Abcdef.Mid(1, 2), "bc"},
      {"Mid(6)", Abcdef.Mid(6), ""},
      {"Mid(-1,2)", Abcdef.Mid(-1, 2), ""},
      {"Mid(2,0)", Abcdef.Mid(2, 0), ""},
      {"Trim", AString(" \tx \n").Trim(), "x \n"},
      {"Trim all blank", AString(" \t ").Trim(), ""},
      {"Trim inner", AString("\ta b ").Trim(), "a b"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ExpectText(c.Got, c.pszWant);
  }
  EXPECT_TRUE(IsSharedEmpty(Abc.Right(4)));
  ExpectText(Abc, "abc");
}

TEST(AStringConcatenation, AppendAndPlus) {
  AString s("ab");
  EXPECT_TRUE(s.Append("cdef", 2));
  ExpectText(s, "abcd");
  s.Append(AString("!"));
  s += "?";
  s += AString("x");
  ExpectText(s, "abcd!?x");
  ExpectText(AString("a") + "b", "ab");
  ExpectText(AString("a") + AString("b"), "ab");
  ExpectText("a" + AString("b"), "ab");
  AString Empty;
  // Adding nothing to an empty string must leave it on the shared text, without an array of its
  // own.
  Empty += "";
  EXPECT_TRUE(IsSharedEmpty(Empty));
}

// Order is by bytes and case counts. Taken as a signed char, \xe4 would be -28 and sort before 'a'
// (97); as an unsigned byte it is 228 and sorts after it.
TEST(AStringComparison, EqualityAndOrder) {
  AString Abc("abc");
  EXPECT_TRUE(Abc == "abc");
  EXPECT_TRUE("abc" == Abc);
  EXPECT_TRUE(Abc == AString("abc"));
  EXPECT_FALSE(Abc == AString("abcd"));
  EXPECT_FALSE(Abc == "ABC");
  EXPECT_TRUE(Abc != "abd");
  EXPECT_TRUE(Abc < AString("abd"));
  EXPECT_TRUE(AString("ab") < Abc);
  EXPECT_TRUE(Abc > AString("ab"));
  EXPECT_TRUE(Abc <= AString("abc"));
  EXPECT_TRUE(Abc >= AString("abc"));
  // Bytes above 0x7f sort after ASCII, as unsigned bytes.
  EXPECT_TRUE(Abc < AString("\xe4"));
}

TEST(AStringComparison, PrefixesIgnoringCase) {
  struct Case {
    const char* pszThis;
    const char* pszOther;
    int nCommon;
    // Positive when the other text sorts after this one, the reverse of strcmp(this, other): "abd"
    // against "ABC" is negative because 'c' comes before 'd'.
    int nCompareSign; // of ComparePrefixNoCase(other)
  } const aCases[] = {
      {"Hello", "help", 3, 1},   // 'p' > 'l'
      {"HELLO", "hello!", 5, 0}, // one is a prefix of the other
      {"abc", "", 0, 0},         {"", "abc", 0, 0},  {"abc", "ABD", 2, 1},
      {"abd", "ABC", 2, -1},     {"[x", "Ax", 0, 1}, // folded to lower case, "a" sorts after "["
  };
  // In the last case '[' is 91, between 'A' (65) and 'a' (97), so the sign would turn round if
  // letters were folded to upper case.
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszThis) + " / " + c.pszOther);
    AString This(c.pszThis);
    EXPECT_EQ(This.CommonPrefixLengthNoCase(c.pszOther), c.nCommon);
    EXPECT_EQ(This.CommonPrefixLengthNoCase(AString(c.pszOther)), c.nCommon);
    int nGot = This.ComparePrefixNoCase(c.pszOther);
    // Just the sign is fixed by the table, so the result is reduced to -1, 0 or 1.
    EXPECT_EQ((nGot > 0) - (nGot < 0), c.nCompareSign);
    EXPECT_EQ(This.ComparePrefixNoCase(AString(c.pszOther)), nGot);
  }
}

TEST(AStringCase, FoldsAsciiLettersOnly) {
  // \xe4 and \xc4 differ by 0x20, as an ASCII letter pair does, yet both must stay as they are.
  AString s("aZ1\xe4\xc4!");
  ExpectText(s.ToUpperCopy(), "AZ1\xe4\xc4!");
  ExpectText(s.ToLowerCopy(), "az1\xe4\xc4!");
  ExpectText(s, "aZ1\xe4\xc4!");
  s.ToUpper();
  ExpectText(s, "AZ1\xe4\xc4!");
  s.ToLower();
  ExpectText(s, "az1\xe4\xc4!");
  AString Empty;
  Empty.ToUpper();
  EXPECT_TRUE(IsSharedEmpty(Empty));

  EXPECT_EQ(AsciiCompareNoCase("Quillmar", "QUILLMAR"), 0);
  EXPECT_LT(AsciiCompareNoCase("abc", "ABD"), 0);
  // Unfolded and unsigned, 0xe4 is 228 and 0xc4 is 196.
  EXPECT_GT(AsciiCompareNoCase("\xe4", "\xc4"), 0);
  EXPECT_EQ(AsciiCompareNoCaseN("abcX", "ABCy", 3), 0);
  EXPECT_EQ(AsciiCompareNoCase(nullptr, ""), 0);
}

TEST(AStringCase, IgnoresTheProcessLocale) {
  const char* pszOld = setlocale(LC_ALL, nullptr);
  // The text setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  std::string Old(pszOld ? pszOld : "C");
  if (!setlocale(LC_ALL, "de_DE.UTF-8"))
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // The literal is split because a hex escape takes every hex digit that follows: "\x9fe" would be
  // read as one escape.
  AString s("stra\xc3\x9f"
            "e \xe4");
  s.ToUpper();
  setlocale(LC_ALL, Old.c_str());
  ExpectText(s, "STRA\xc3\x9f"
                "E \xe4");
}

// Each letter takes the case found at the same place in the pattern; characters past the pattern's
// end keep theirs, as the 'w' does.
TEST(AStringCase, MatchCaseFollowsThePattern) {
  struct Case {
    const char* pszText;
    const char* pszPattern;
    const char* pszWant;
  } const aCases[] = {
      {"xyzw", "aB1", "xYZw"},  // non-letters in the pattern upper-case
      {"ABC", "abcdef", "abc"}, // a longer pattern
      {"Hello", "", "Hello"},   // an empty pattern changes nothing
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    AString s(c.pszText);
    s.MatchCase(c.pszPattern);
    ExpectText(s, c.pszWant);
    // A second string is needed for the AString overload, as s already has its new case.
    AString t(c.pszText);
    t.MatchCase(AString(c.pszPattern));
    ExpectText(t, c.pszWant);
  }
}

TEST(AStringNode, TypeAndDuplicate) {
  AList List;
  AString* pA = new AString("a");
  AString* pB = new AString("b");
  List.Append(pA);
  List.Append(pB);
  // The duplicate has its own array and is in no list, so the test deletes it; the list and pA
  // must not notice.
  AString* pCopy = pA->Duplicate();
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(pCopy->pPrev, nullptr);
  EXPECT_EQ(pCopy->pNext, nullptr);
  ExpectText(*pCopy, "a");
  EXPECT_NE(pCopy->pText, pA->pText);
  delete pCopy;
  EXPECT_EQ(List.GetAt(0), pA);
  EXPECT_EQ(pA->pNext, pB);

  // IsType also accepts the base types AListNode and ANodeType, but not AListListNode. NodeCast
  // relies on the type and gives null for a plain AListNode.
  EXPECT_EQ(pA->GetType(), AString::nTypeId);
  EXPECT_TRUE(pA->IsType(AString::nTypeId));
  EXPECT_TRUE(pA->IsType(AListNode::nTypeId));
  EXPECT_TRUE(pA->IsType(ANodeType::nTypeId));
  EXPECT_FALSE(pA->IsType(AListListNode::nTypeId));
  EXPECT_EQ(NodeCast<AString>(static_cast<AListNode*>(pB)), pB);
  AListNode Plain;
  EXPECT_EQ(NodeCast<AString>(&Plain), nullptr);

  ExpectText(pA->Copy(), "a");
  ExpectText(pB->ToString(), "b");
}
