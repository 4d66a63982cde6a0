/*
 * Checks that ATextWords, which splits a text once when built, gives the same words as AString's
 * CountWords and Words over blank, quoted, escaped and unterminated texts.
 */
#include "lib/TextWords.h"

#include <gtest/gtest.h>

namespace {

// The one-pass split answers what AString's own word operations answer.
TEST(TextWords, AgreesWithTheWordOperations) {
  const char* const apszTexts[] = {
      "",
      "   ",
      "one",
      "  one two\tthree\n",
      "a \"b c\" 'd e' f\\ g",
      "x \"unclosed y z",
      "lead 'q' \"\" end   ",
  };
  for (const char* pszText : apszTexts) {
    SCOPED_TRACE(pszText);
    const AString Text(pszText);
    const unsigned nFlags = 1 | 2 | 8;
    const ATextWords Words(Text, nFlags);
    ASSERT_EQ(Words.Count(), Text.CountWords(nFlags));
    // Runs from one below the first index to one past the last, where Word must be empty and Is
    // must be false although Want is then an empty string too.
    for (int n = -1; n <= Words.Count(); n++) {
      SCOPED_TRACE(n);
      const AString Want = n < 0 ? AString() : Text.Words(n, 1, nFlags);
      EXPECT_EQ(Words.Word(n), Want);
      EXPECT_EQ(Words.Is(n, Want.pText), n >= 0 && n < Words.Count());
      EXPECT_EQ(Words.From(n), Text.Words(n < 0 ? 0 : n, AString::AllWords, nFlags));
    }
  }
  const ATextWords Words(AString("devtype devtypes"), 0);
  EXPECT_TRUE(Words.Is(0, "devtype"));
  EXPECT_FALSE(Words.Is(1, "devtype"));
  EXPECT_FALSE(Words.Is(0, nullptr));
}

} // namespace
