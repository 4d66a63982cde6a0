#pragma once
// ATextWords: the words of one text, found in a single pass.
//
// AString::Words(n, 1, ...) walks the text from its start every time it is asked, so a
// reader that looks at every word of a line that way spends time in the square of the
// line's length.  A reader that visits many words splits the line once here instead.

#include <vector>

#include "lib/strsup.h"

class ATextWords {
public:
  // The words of Text as AString::WordEnd finds them with nFlags (lib/TextScan.h).  The
  // text is copied: the words stay valid whatever happens to Text.
  ATextWords(const AString& Text, unsigned nFlags);

  int Count() const { return static_cast<int>(spans.size()); }
  // Word n exactly as written; empty for n outside 0 .. Count() - 1.
  AString Word(int n) const;
  // Whether word n is exactly pszText (false outside the words), without copying it.
  bool Is(int n, const char* pszText) const;
  // Words n to the last with the blanks between them as written, none around them, as
  // AString::Words(n, AString::AllWords, ...) answers; empty when n >= Count().  Negative n
  // counts as 0.
  AString From(int n) const;

private:
  struct Span {
    int nStart;
    int nEnd;
  };

  AString text;
  std::vector<Span> spans;
};
