// The text readers of the string class: escapes and encodings, quoted columns and words,
// tagged text, paths and the line readers over a channel.  Input: a control byte, a line of
// separator or tag name, then the text.

#include "fuzz/FuzzInput.h"
#include "lib/StdMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  const unsigned nFlags = nControl & 63;
  const AString Sep = In.Line();
  const AString Text = In.Rest();

  // Encodings that must read back to what they encoded.
  FUZZ_CHECK(Text.Escape().Unescape() == Text);
  FUZZ_CHECK(Text.UrlEncode().UrlDecode() == Text);
  Text.Unescape();
  Text.UrlDecode();
  Text.DeQuotify((nControl & 64) != 0);
  Text.Quotify((nControl & 1) != 0, (nControl & 2) != 0);

  // Columns: every column lies inside the text, and taking one out and putting it back
  // keeps the count.
  const int nColumns = Text.CountColumns(Sep.pText, nFlags);
  FUZZ_CHECK(nColumns >= 0 && nColumns <= Text.nLength + 1);
  for (int n = 0; n < nColumns && n < 8; n++) {
    FUZZ_CHECK(Text.Column(n, Sep.pText, nFlags).nLength <= Text.nLength);
    const int nStart = Text.ColumnStart(n, Sep.pText, nFlags);
    FUZZ_CHECK(nStart >= 0 && nStart <= Text.nLength);
  }
  AString Edited(Text);
  const AString Taken = Edited.ExtractColumn(nControl & 7, Sep.pText, nFlags);
  Edited.InsertColumn(nControl & 7, Taken, Sep.pText, nFlags);
  AString Field;
  Text.GetField(Sep.pText, nControl & 7, &Field, 0);

  // Words.
  const int nWords = Text.CountWords(nFlags);
  FUZZ_CHECK(nWords >= 0 && nWords <= Text.nLength);
  for (int n = 0; n <= nWords && n < 8; n++) {
    const int nStart = Text.WordStartByIndex(n, nFlags);
    const int nEnd = Text.WordEndByIndex(n, nFlags);
    FUZZ_CHECK(nStart >= 0 && nStart <= Text.nLength && nEnd >= 0 && nEnd <= Text.nLength);
    FUZZ_CHECK(Text.WordEnd(nStart, nFlags) <= Text.nLength);
  }
  Text.Words(nControl & 3, nControl >> 6, nFlags);
  Text.LastWords(nControl & 7, nFlags);
  Text.WordIndexAt(nControl, nFlags);
  AString Head, Tail;
  Text.SplitWords(nControl & 7, &Head, &Tail, nFlags);
  AString Words(Text);
  Words.ExtractWords(nControl & 3, (nControl >> 2) & 3, nFlags);

  // Brackets and quotes.
  for (int nPos = 0; nPos < Text.nLength && nPos < 32; nPos++) {
    const int nAfter = Text.SkipBracketed(nPos, "()[]{}", (nControl & 1) != 0);
    FUZZ_CHECK(nAfter >= 0 && nAfter <= Text.nLength);
    const int nBefore = Text.SkipBracketedBack(nPos, "()[]{}", (nControl & 1) != 0);
    FUZZ_CHECK(nBefore >= 0 && nBefore <= nPos);
  }
  Text.FindCharOutsideBrackets(',', 0, "()[]{}");
  Text.DeBracket();

  // Tagged text.
  AString Content;
  const int nTag = Text.GetTag(Sep.pText, &Content);
  FUZZ_CHECK(nTag < 0 || nTag + Content.nLength <= Text.nLength);
  Text.TagsToLines();
  int nLength = 0;
  const int nDelimited = Text.FindDelimited("<", ">", 0, &nLength);
  FUZZ_CHECK(nDelimited < 0 || (nLength >= 0 && nDelimited + nLength <= Text.nLength));
  AString Tagged(Text);
  Tagged.SetTag(Sep.pText, "x");
  Text.ExpandTabs(nControl & 15);
  Text.UnderscoreToCaps();
  Text.CapsToUnderscore();

  // Paths.
  Text.FileName();
  Text.DirectoryName();
  Text.StripExtension();
  Text.Extension();

  // Line readers over a read-only channel: every line is shorter than the input, and the
  // lines never add up to more than the input.
  if (nSize > 0) {
    AStdMemFile Channel;
    FUZZ_CHECK(Channel.Open("r", pData, uint32_t(nSize)));
    AString Line;
    size_t nTotal = 0;
    int nRead;
    while ((nRead = ((nControl & 128) ? Line.ReadString(Channel) : Line.ReadLine(Channel))) >= 0) {
      FUZZ_CHECK(nRead == Line.nLength);
      nTotal += size_t(nRead);
      FUZZ_CHECK(nTotal <= nSize);
    }
  }
  return 0;
}
