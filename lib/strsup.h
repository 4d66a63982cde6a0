#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lib/ListNode.h"

class AValue;
class AStdData;

// ASCII-only case helpers.  They fold 'A'-'Z' and 'a'-'z' and leave every other byte alone,
// whatever the process locale says, so that a comparison gives the same answer everywhere.
// A null text compares as "".
char AsciiToLower(char c);
char AsciiToUpper(char c);
int AsciiCompareNoCase(const char* pszA, const char* pszB);
int AsciiCompareNoCaseN(const char* pszA, const char* pszB, size_t nMax);

// AString: 8-bit, NUL-terminated text that is never null, and a list node.
//
// pText always points to a NUL-terminated text: either the shared, read-only empty text
// (EmptyText()) when the string is empty, or an array of exactly nLength + 1 bytes that the
// string owns.  nLength is the length up to the first NUL; a text never holds an embedded NUL.
// Both are public for reading only: change a string through its members.
// Copies are deep; nothing is shared or reference-counted and no spare capacity is kept.
// Positions are 0-based ints; a position outside the text is limited as each member states.
class AString : public AListNode {
public:
  static const int32_t nTypeId;

  // The one process-wide empty text.  Never written, never freed.
  static const char* EmptyText() { return szEmptyText; }

  AString() = default;
  AString(const char* pszText, int nLen = -1);
  // Empty when pSource is null, else the first nLen characters of its text (all when nLen < 0).
  AString(const AString* pSource, int nLen);
  AString(const AString& Source, int nLen);
  AString(const AString& Source);
  // Takes the text; Source is left empty.  List links are never moved.
  AString(AString&& Source) noexcept;
  // Empty for the NUL character.
  explicit AString(char c);
  // "1" or "0".
  explicit AString(bool b);
  ~AString() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override;
  // A new heap string with a copy of the text, linked to no chain.
  AString* Duplicate() const override;

  // Assignment.  A null text, a len of 0 or the shared empty text empties the string.  len < 0
  // takes the whole text, otherwise at most len characters (never past the text's own NUL).
  // With bClip false a len >= 0 is not limited by the source's length: the caller guarantees
  // len readable bytes, and the text still ends at the first NUL among them.  Answers false
  // only when memory runs out; the old text is then kept.  Assigning (a part of) the string's
  // own text is safe.
  bool Assign(const char* pszText, int nLen = -1);
  bool Assign(const char* pszText, int nLen, bool bClip);
  AString& Assign(const AString& Other);
  AString& operator=(const char* pszText);
  AString& operator=(const AString& Other);
  // Leaves the list links alone; Other is left empty.
  AString& operator=(AString&& Other) noexcept;
  // The text becomes c alone; the NUL character empties the string.  Unchanged when memory
  // runs out.
  AString& operator=(char c);
  AString& operator=(bool b);

  // Releases the text: the string becomes empty and owns nothing.
  void Clear();
  // Hands the text array to the caller, who releases it with delete[]; the string becomes
  // empty.  An empty string hands over a fresh one-byte array, never the shared empty text.
  // Answers null only when that one byte cannot be had.  pnLength (may be null) gets the length.
  char* ReleaseBuffer(int* pnLength = nullptr);
  // Releases the text, then owns pBuffer (a NUL-terminated new[] array), measuring its length.
  // Null leaves the string empty.
  void AdoptBuffer(char* pBuffer);

  // Comparison ignoring ASCII case.
  // The number of leading characters that are equal ignoring case (0 when either is empty).
  int CommonPrefixLengthNoCase(const AString& Other) const;
  int CommonPrefixLengthNoCase(const char* pszText) const;
  // Compares the other text with this one over the length of the shorter, ignoring case: 0
  // when one is a prefix of the other, negative when the other text sorts first.
  int ComparePrefixNoCase(const AString& Other) const;
  int ComparePrefixNoCase(const char* pszText) const;

  // Case changes fold ASCII letters only.
  virtual void ToUpper();
  virtual void ToLower();
  AString ToUpperCopy() const;
  AString ToLowerCopy() const;
  // For each position below both lengths: lower-case this character when the pattern's is a
  // lower-case letter, else upper-case it.  Characters past the pattern stay as they are.
  virtual void MatchCase(const char* pszPattern);
  virtual void MatchCase(const AString& Pattern);

  virtual AString Copy() const;
  virtual AString ToString() const;

  // Substrings; this string is unchanged.
  // The first n characters; all when n >= the length; empty when n <= 0.
  AString Left(int n) const;
  // len characters from nPos; to the end when len < 0 or it passes the end; empty when nPos is
  // negative or at or past the end.
  AString Mid(int nPos, int nLen = -1) const;
  // The last n characters; empty when n <= 0 and also when n is greater than the length.
  AString Right(int n) const;
  // Without leading and trailing spaces and tabs (other white space stays).
  AString Trim() const;

  // Concatenation.  A null text appends nothing.  len as for Assign.  Answers false only when
  // memory runs out; the string is then unchanged.  Appending the string to itself is safe.
  bool Append(const char* pszText, int nLen = -1);
  bool Append(const char* pszText, int nLen, bool bClip);
  AString& Append(const AString& Other);
  AString& operator+=(const char* pszText);
  AString& operator+=(const AString& Other);
  // A NUL character changes nothing.
  AString& operator+=(char c);
  AString operator+(const char* pszText) const;
  AString operator+(const AString& Other) const;

  // ---- Formatting and number text --------------------------------------------------------
  // printf-style formatting, AStringUpdate, numbers to and from text, hex forms, time text,
  // placeholders.
  //
  // Formatting is locale-independent: a decimal point is always '.', whatever locale the
  // process has set.  Output is limited to MAX_FORMATTED_LENGTH characters.

  // The string becomes the formatted text; empty when formatting fails or yields nothing.
  void Printf(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void VPrintf(const char* pszFormat, va_list va) __attribute__((format(printf, 2, 0)));
  // Appends the formatted text; unchanged when formatting fails or yields nothing.
  void AppendF(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void AppendV(const char* pszFormat, va_list va) __attribute__((format(printf, 2, 0)));
  static AString Formatify(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
  static AString VFormatify(const char* pszFormat, va_list va)
      __attribute__((format(printf, 1, 0)));

  // '$' and lower-case hex digits: 16 (64-bit) or 8 (32-bit) of them when bPad is set.
  AString& SetHex(int64_t n, bool bPad = false);
  AString& SetHex(uint64_t n, bool bPad = false);
  AString& SetHex(int32_t n, bool bPad = false);
  AString& SetHex(uint32_t n, bool bPad = false);
  // '#' and exactly 16 hex digits; for a double's bits this is the raw-bits literal.
  AString& SetHexBits(uint64_t nBits);

  // Numbers to text: integers as signed decimal (an unsigned 64-bit value of 2^63 or more
  // prints negative), float and double as '#' and the double's bits in hex ("#3ff8000000000000"
  // for 1.5), which parses back to the identical value.
  explicit AString(int32_t n);
  explicit AString(uint32_t n);
  explicit AString(int64_t n);
  explicit AString(uint64_t n);
  explicit AString(long long n);
  explicit AString(unsigned long long n);
  explicit AString(float f);
  explicit AString(double d);
  AString& operator=(int32_t n);
  AString& operator=(uint32_t n);
  AString& operator=(int64_t n);
  AString& operator=(uint64_t n);
  AString& operator=(long long n);
  AString& operator=(unsigned long long n);
  AString& operator=(float f);
  AString& operator=(double d);

  // Text to numbers: one literal from the first character (modifiers allowed, see AValue).
  // No number there gives 0; leading blanks are not skipped.  Floating literals are truncated
  // toward zero; the narrower forms keep the low bits of ToInt64.
  int64_t ToInt64() const;
  uint64_t ToUInt64() const;
  int32_t ToInt() const;
  uint32_t ToUnsigned() const;
  int32_t ToLong() const;
  uint32_t ToUnsignedLong() const;
  int16_t ToShort() const;
  uint16_t ToUnsignedShort() const;
  char ToChar() const;
  uint8_t ToUnsignedChar() const;
  bool ToBool() const;
  double ToDouble() const;
  float ToFloat() const;
  // The literal at nPos (a position outside 0..length counts as the length); *pnEnd (may be
  // null) gets the position after it.  pError (may be null) gets the parser's message.
  AValue ParseValueAt(int nPos, int* pnEnd = nullptr, bool bAllowModifiers = true,
                      const char* pszTerminators = nullptr, AString* pError = nullptr) const;

  // The 24-character local-time text of t (seconds since 1970 UTC), as
  // "Mon Dec 14 17:16:19 2026"; empty when t cannot be converted.
  virtual void SetTime(int64_t t);
  // SetTime of the calendar clock's current second.
  virtual void SetToNow();

  // The position of the first printf placeholder ("%%" is skipped; a placeholder ends at the
  // first of "uidxefpsc" in either case) and its length in *pnLength (may be null); -1 and 0
  // when there is none.
  int FindPlaceholder(int* pnLength = nullptr) const;
  // A copy of the string with its first placeholder replaced by the value formatted through
  // it.  The placeholder is used only when it fits the value: d i u x X (and c for 32-bit
  // values) for integers, e E f F for floating values, s for text, with flags, width and
  // precision but never '*' or positions; any length letters are replaced by the value's own.
  // A copy with the placeholder left as it stands otherwise, and when there is none.
  AString ReplacePlaceholder(int32_t n) const;
  AString ReplacePlaceholder(uint32_t n) const;
  AString ReplacePlaceholder(int64_t n) const;
  AString ReplacePlaceholder(uint64_t n) const;
  AString ReplacePlaceholder(long long n) const;
  AString ReplacePlaceholder(unsigned long long n) const;
  AString ReplacePlaceholder(float f) const;
  AString ReplacePlaceholder(double d) const;
  AString ReplacePlaceholder(const AString& Text) const;
  AString ReplacePlaceholder(const char* pszText) const;

  // ---- end of Formatting and number text -------------------------------------------------

  // ---- Search and editing ----------------------------------------------------------------
  // Finding, counting, replacing, inserting, deleting and other in-place edits.

  // Searches answer a position, or -1 when there is no match.  A null search text is the
  // empty text.  A match always lies wholly inside the string.
  // Forward: the first occurrence at or after nStart (limited to 0..length).  The empty text
  // matches at the limited start; a text longer than the string matches nowhere.
  int Find(const char* pszText, int nStart = 0) const;
  int Find(const AString& Text, int nStart = 0) const;
  int FindNoCase(const char* pszText, int nStart = 0) const;
  int FindNoCase(const AString& Text, int nStart = 0) const;
  // Backward: the last occurrence that begins at or before nStart (limited to 0..length).
  int FindReverse(const char* pszText, int nStart = 2147483647) const;
  int FindReverse(const AString& Text, int nStart = 2147483647) const;
  int FindReverseNoCase(const char* pszText, int nStart = 2147483647) const;
  int FindReverseNoCase(const AString& Text, int nStart = 2147483647) const;
  // The first occurrence met walking the start position from nFrom to nTo, both included
  // (both limited to 0..length).  nLen < 0, or more than the text holds, takes all of it.
  int FindInRange(const char* pszText, int nLen, int nFrom, int nTo, bool bCaseSensitive) const;
  // The first c at or after nStart; the last c at or before nStart.  nStart is limited to
  // 0..length; the backward search finds the terminating NUL at the length.
  int FindChar(char c, int nStart = 0) const;
  int FindCharReverse(char c, int nStart = 2147483647) const;
  // The first occurrence at or after nPos (negative counts as 0); the length when there is
  // none; nPos itself when it is at or beyond the length.
  int SkipTo(int nPos, const char* pszText) const;
  // Walking back from nPos (limited to the length), the first position p at which the text
  // ends.  nPos itself when it is shorter than the text; the text's length - 1 when none.
  int SkipBackTo(int nPos, const char* pszText) const;
  // Non-overlapping occurrences, ignoring case; 0 for the empty text.
  int CountNoCase(const char* pszText) const;

  // The next run of characters not in pszDelimiters from *pPos (negative counts as 0),
  // skipping delimiters first.  *pPos is left on the delimiter that ends the token, or at the
  // length; the empty text at the end.
  AString NextToken(const char* pszDelimiters, int* pPos) const;
  // Without the layers of equal characters from pszChars that enclose the text: with quotes,
  // 'x' and "'x'" give x; a text that opens and closes with different characters is whole.
  AString StripEnclosing(const char* pszChars) const;
  // Without the parentheses that enclose the whole text, as many layers as do: "((a))" gives
  // "a", "(a)(b)" and the unbalanced "(a)))" stay whole.  A backslash hides the next character.
  virtual AString DeBracket() const;
  // At most n characters: the text when it fits, else its start and "..." (n > 3), "...",
  // ".." or "." for n of 3, 2 and less.
  AString Truncate(int n) const;
  // The text nCount times; empty when nCount <= 0 or the result could not be held.
  AString Repeat(int nCount) const;
  // The text, A and B joined by single spaces; empty words are left out and no space is added
  // after a text that already ends with a space or tab.
  AString JoinWords(const AString& A, const AString& B) const;
  // pszText before the character at nPos (limited to 0..length).
  AString& Insert(int nPos, const char* pszText);
  // Removes nCount characters at nPos; both limited to the text.
  AString& Delete(int nPos, int nCount);
  // A copy with occurrences of pszFind replaced, ignoring case, non-overlapping from the left.
  // Flag 1: only an occurrence at the start; flag 2: only one that ends at the end.
  AString ReplaceNoCase(const char* pszFind, const char* pszReplacement, unsigned nFlags = 0) const;
  // Replaces the first cOpen..cClose part (nesting counted, brackets included) by
  // pszReplacement and answers the text that was inside.  Without a complete part: the empty
  // text, and the string is unchanged.
  AString ReplaceBracketed(char cOpen, char cClose, const char* pszReplacement);
  // Each character of pszFrom becomes the one at the same index of pszTo.  Without one there
  // (pszTo shorter), the character is removed, or with bKeep left as it is.  A character listed
  // twice takes its last mapping.
  AString& MapCharacters(const char* pszFrom, const char* pszTo, bool bKeep);
  // Stores up to nMax pieces that a separator ends in pOut[0..]; text after the last separator
  // is not a piece.  Answers the number stored.  The empty separator gives nMax empty pieces.
  int SplitTerminated(const char* pszSeparator, AString* pOut, int nMax) const;
  // Each piece that a separator ends, as 'piece' followed by a space; the empty text for the
  // empty separator.
  AString QuotePieces(const char* pszSeparator) const;

  // ---- end of Search and editing ---------------------------------------------------------

  // ---- Scanning --------------------------------------------------------------------------
  // Quote-, escape- and bracket-aware scanning, word navigation, tab columns, path separators.
  // The character-level routines they use (DecodeEscapeSequence, FindOutsideQuotes,
  // FindCharSkippingEscapes, ScanToTerminator) are free functions in lib/TextScan.h.

  // The first c at or after nOffset (negative counts as 0) outside every bracketed part of
  // pszPairs (opener, closer, ...; each pair nests on its own; null: no pairs).  A closer
  // without an open partner is ignored.  -1 when there is none or nOffset is at the end.
  int FindCharOutsideBrackets(char c, int nOffset, const char* pszPairs) const;
  // At an opener of pszPairs or a double quote (an apostrophe too with bSingleQuotesToo) at
  // nPos: the position after its closer, with nested parts and quoted sections skipped.
  // nPos itself for any other character, a part left open, or a position outside the text.
  int SkipBracketed(int nPos, const char* pszPairs, bool bSingleQuotesToo) const;
  // The same walking back: when the character before nPos closes a part, the position of
  // its opener, so that SkipBracketed of the answer is nPos again; else nPos.
  int SkipBracketedBack(int nPos, const char* pszPairs, bool bSingleQuotesToo) const;
  // Word steps over blanks (space, tab, line feed); nPos is limited to 0..length.
  // The start of the next word, or the length.
  int NextWordStart(int nPos) const;
  // The start of the word before nPos; never beyond nPos.
  int PrevWordStart(int nPos) const;
  // The first non-blank position at or after nPos (negative counts as 0), or the length.
  int SkipBlanks(int nPos) const;
  // The display width of the first nLen characters (all when nLen < 0) with tab stops every
  // nTabSize columns (which must be above 0).
  int TabWidth(int nTabSize, int nLen = -1) const;
  // Appends tabs up to the next multiple of nMultiple columns beyond the text's width (a full
  // multiple further when the width already is one).  Both must be above 0.
  AString& PadToTabStop(int nTabSize, int nMultiple);
  // The last '/' or '\\' in the text; '/' when it holds neither.
  char PathSeparator() const;
  // Appends cSeparator (NUL: PathSeparator()) unless the text is empty or already ends with
  // it, '/' or '\\'.
  AString& EnsureTrailingSeparator(char cSeparator = '\0');

  // ---- end of Scanning -------------------------------------------------------------------

  // ---- Columns and words -----------------------------------------------------------------
  // Delimited columns, word counting, word extraction and splitting.

  // Columns are the pieces between separators (a non-empty text matched as a whole); words
  // the pieces between blanks (space, tab, line feed).  nFlags (lib/TextScan.h):
  // 1 apostrophes quote, 2 double quotes quote, 4 an apostrophe escapes (and never quotes a
  // column), 8 a backslash escapes; for words also 16 and 32, an apostrophe or double quote
  // inside a word quotes.  A quoted section or escape sequence never ends a column or word;
  // an unterminated one runs to the end of the text.  Pieces come back exactly as written.
  // An empty separator never matches: the whole text is one column.

  // Word count meaning "all the remaining words".
  static constexpr int AllWords = 2147483647;

  // 0 for the empty string; a separator that ends the text opens no further column.
  int CountColumns(const char* pszSep, unsigned nFlags) const;
  // The raw text of column n (negative counts as 0); empty when there is no such column.
  AString Column(int n, const char* pszSep, unsigned nFlags) const;
  // Where column n begins: 0 for n <= 0, the length when there are fewer columns.
  int ColumnStart(int n, const char* pszSep, unsigned nFlags) const;
  // Column n, removed with the separator that ends it (the last column leaves the separator
  // before it).  Empty, and the string unchanged, when column n > 0 does not exist.
  AString ExtractColumn(int n, const char* pszSep, unsigned nFlags);
  // Inserts Value and one separator at the start of column n, first appending separators
  // until there is a column n.  Nothing happens with an empty separator.
  void InsertColumn(int n, const AString& Value, const char* pszSep, unsigned nFlags);
  // Plain split, no quotes or escapes: field n of the text from nStart (limited to the text)
  // goes to pOut (may be null) and its position is the answer.  A field that is absent or
  // empty answers -1 and empties pOut.
  int GetField(const char* pszSep, int n, AString* pOut, int nStart = 0) const;

  // The position just after the word that starts at nPos; the length at or beyond the end.
  // A word that opens with a quote (flags 1, 2) ends after its closing quote.
  int WordEnd(int nPos, unsigned nFlags) const;
  int CountWords(unsigned nFlags) const;
  // Words nFirst .. nFirst + nCount - 1 (AllWords: to the last), with the blanks between
  // them as written and none around them; empty when no word lies in the range.
  AString Words(int nFirst, int nCount, unsigned nFlags) const;
  // The last n words; all of them when n is at least the count, empty when n <= 0.
  AString LastWords(int n, unsigned nFlags) const;
  // The start of word n (n <= 0: word 0), or the position after its end; the length when
  // there are fewer words.
  int WordStartByIndex(int n, unsigned nFlags) const;
  int WordEndByIndex(int n, unsigned nFlags) const;
  // The number of words that end before nPos.
  int WordIndexAt(int nPos, unsigned nFlags) const;
  // pHead gets the text up to the end of word n - 1 (leading blanks included), pTail the text
  // from the start of word n; n < 1 gives an empty head and the whole text.  Either may be
  // null or this string.
  void SplitWords(int n, AString* pHead, AString* pTail, unsigned nFlags) const;
  // Words(nFirst, nCount), taken out: the string becomes the words before them, one space,
  // and the words after them.
  AString ExtractWords(int nFirst, int nCount, unsigned nFlags);

  // Case-sensitive replace and count; an empty find text matches nowhere.
  // A copy with the occurrences replaced, non-overlapping from the left; the replacement is
  // never searched.  Flag 1: only an occurrence at the start; flag 2: only one that ends at
  // the end.
  AString Replace(const char* pszFind, const char* pszReplacement, unsigned nFlags = 0) const;
  static AString ReplaceAll(const AString& Source, const char* pszFind, const char* pszReplacement);
  // Non-overlapping occurrences.
  int Count(const char* pszFind) const;
  // At the first occurrence: the text before it and the text after it; without one, the whole
  // text and the empty text.  The empty find text is found at 0.  Either may be null or this
  // string.
  void SplitAt(const char* pszFind, AString* pBefore, AString* pAfter) const;

  // ---- end of Columns and words ----------------------------------------------------------

  // ---- Escapes, encodings, paths and lines -----------------------------------------------
  // Quoting and escapes, URL and XML encodings, file-name parts, line handling.

  // Each of these answers a new string and leaves this one unchanged.
  // Backslash escapes for the backslash, both quotes, line feed, carriage return, tab and
  // backspace; every other byte is copied as it is.
  AString Escape() const;
  // Decodes Escape's sequences and, after any other backslash, the sequence that
  // DecodeEscapeSequence reads ("\65" and "\x41" are 'A', "\q" is 'q'). A sequence that decodes
  // to NUL and a lone backslash at the very end produce nothing.
  AString Unescape() const;
  // In double quotes (the closing one only with bCloseQuote) when the text holds a space or
  // bAlways is set; otherwise unchanged.
  AString Quotify(bool bCloseQuote = true, bool bAlways = false) const;
  // Without the pair of equal quotes (apostrophes or double quotes) that encloses the text;
  // without an unmatched opening quote too unless bKeepUnmatched. One layer only; escapes are
  // not decoded.
  AString DeQuotify(bool bKeepUnmatched = false) const;
  // '&', '<' and '>' to and from "&amp;", "&lt;" and "&gt;"; quotes are left alone.
  AString XmlEscape() const;
  AString XmlUnescape() const;
  // The URL set (space and !#$%&'()*+,-:;<=>?@["\]^{}~) as "%xx" in lower-case hex; every
  // other byte unchanged. UrlDecode turns '+' into a space and "%x" or "%xx" into its byte
  // (a '%' takes the two characters after it whatever they are; a NUL byte is dropped).
  AString UrlEncode() const;
  AString UrlDecode() const;

  // Line readers. Each replaces the text with what it read and answers its length, or -1 when
  // the input ended before any byte was stored (a read error counts as the end).
  // ReadLine: up to a line feed (consumed, not stored); NUL and carriage return bytes skipped.
  int ReadLine(class AStdData& Channel);
  int ReadLine(FILE* pFile);
  // ReadString: up to a NUL byte; line feeds are stored, and carriage returns too except in the
  // stdio form, which skips them.
  int ReadString(class AStdData& Channel);
  int ReadString(FILE* pFile);
  // Appends (without clearing) the trimmed, non-empty lines of one brace-delimited block, each
  // followed by "\n": pFirstLine (may be null: then the file's next line) and the lines read
  // after it, up to the line that closes the outermost brace (not appended) or the end of the
  // file. Answers the number of lines appended.
  int ReadBlock(FILE* pFile, const AString* pFirstLine = nullptr);

  // Paths. '/' and '\\' are both separators; a letter and ':' at the start are a drive prefix.
  // The last component: empty when the text ends in a separator ("a/b/" gives ""), the text
  // after the drive prefix ("C:x" gives "x"), "tmp" for "/tmp". A one-character text gives
  // itself.
  AString FileName() const;
  // Everything before the last component, without its final separator, except that the root
  // stays ("/abs" gives "/"), a drive prefix stays ("C:\\x" and "C:x" give "C:") and a text
  // ending in a separator loses only that separator.
  AString DirectoryName() const;
  // Without (StripExtension) or only (Extension, no dot) the extension: the text after the last
  // '.' of the last component, provided that '.' does not begin the component. "dir.d/file" and
  // ".hidden" have none.
  AString StripExtension() const;
  AString Extension() const;

  // ---- end of Escapes, encodings, paths and lines ----------------------------------------

  // ---- String files and channel output ---------------------------------------------------
  // Loading and saving files, reading from and writing to byte channels.

  // Writes the text to pszPath with the C open mode pszMode.  A mode that starts the file
  // afresh ("w", "wb") replaces it safely: the text goes to a new file in the same folder,
  // which is then renamed over the old one, so a failure leaves the old file as it was.
  // Other modes ("a", "r+", "wx") write in place.  True only when every byte was written and
  // the file closed without error.
  bool SaveToFile(const char* pszPath, const char* pszMode = "w") const;
  // The string becomes the file's contents (appended to the text with bAppend), cut at the
  // first NUL.  False, with the string unchanged, when the file cannot be opened or read or
  // the memory for it cannot be had.  An empty file empties the string (without bAppend).
  bool LoadFile(const char* pszPath, bool bAppend = false);
  // The contents of a file as a new string; empty when it cannot be read.
  static AString FromFile(const char* pszPath);
  // The text and one NUL byte, written whole however long the text is.
  bool WriteTo(AStdData& Channel) const;
  // The text and a line feed (no NUL).
  bool WriteLine(AStdData& Channel) const;
  // The same on a C stream; false for a null stream.
  bool WriteTo(FILE* pStream) const;
  bool WriteLine(FILE* pStream) const;

  // ---- end of String files and channel output --------------------------------------------

  // ---- Tagged text and conversions -------------------------------------------------------
  // Tag content, tags to lines, delimited text, tabs, name-case conversions, metric numbers.

  // Tags are case-sensitive and do not nest: the first end tag after the start tag closes the
  // element. Inside a start tag's attributes a quote opens a section that ends at the same
  // quote, and there a backslash makes the next character plain.
  // The content of the first element pszName at or after nFrom, written "<name>...</name>" or
  // "<name attributes>...</name>": answers the content's position and copies it to pOut (may be
  // null), or answers -1 and empties pOut.
  int GetTag(const char* pszName, AString* pOut, int nFrom = 0) const;
  // Replaces the text between the first pszStartText at or after nFrom and the next pszEndText
  // with pszContent and answers true; when either is missing, appends start text, content and
  // end text and answers false.
  bool SetTagContent(const char* pszStartText, const char* pszEndText, const char* pszContent,
                     int nFrom = 0);
  // SetTagContent with "<name>" and "</name>" (a start tag with attributes is not found).
  bool SetTag(const char* pszName, const char* pszContent, int nFrom = 0);
  // One tag or text run per line, each followed by "\n"; a tag ends at its first '>' outside
  // quotes (or at the end of the text).
  AString TagsToLines() const;
  // The position of the text between the first pszStartText at or after nFrom and the next
  // pszEndText, its length in *pnLength (may be null); -1 when either is missing, *pnLength
  // then untouched.
  int FindDelimited(const char* pszStartText, const char* pszEndText, int nFrom = 0,
                    int* pnLength = nullptr) const;
  // As FindDelimited, copying the text to pOut (may be null); on failure pOut is emptied and
  // *pnLength set to -1.
  int GetDelimited(const char* pszStartText, const char* pszEndText, AString* pOut, int nFrom = 0,
                   int* pnLength = nullptr) const;
  AString Delimited(const char* pszStartText, const char* pszEndText, int nFrom = 0,
                    int* pnLength = nullptr) const;
  // A copy with each tab replaced by spaces up to the next multiple of nTabWidth columns of the
  // whole output (a line feed counts as a column). A width below 1 makes each tab one space.
  AString ExpandTabs(int nTabWidth) const;
  // "foo_bar" gives "FooBar": underscores dropped, the first character and each one after
  // underscores upper-cased.
  AString UnderscoreToCaps() const;
  // "fooBar" gives "FOO_BAR": '_' before each upper-case letter, everything upper-cased.
  AString CapsToUnderscore() const;
  // Appends pszText nCount times (nothing for a count of 0 or less). A result too long for an
  // AString, or one that cannot be allocated, leaves the string unchanged.
  AString& AppendRepeated(const char* pszText, int nCount);
  // dValue with a metric prefix letter of "fpnum kMGT" (powers -5 to 4 of dBase) and nDecimals
  // decimals, trailing zeros trimmed down to nMinDecimals (and the '.' with them when none
  // remain): (1234.5678, 0, 3, 1000) gives "1.235k". Always a '.' decimal point. An infinity or
  // NaN gives "inf", "-inf" or "nan"; a base of 1 or less prints the value unscaled.
  static AString FormatSiPrefix(double dValue, unsigned nMinDecimals, unsigned nDecimals,
                                double dBase = 1000.0);

  // ---- end of Tagged text and conversions ------------------------------------------------

  // ---- MD5 digest ------------------------------------------------------------------------
  // The MD5 digest of the text's bytes (its length, not the terminating NUL) as 32 lower-case
  // hexadecimal digits.  The code is in md5.cpp.
  AString Md5Hex() const;

  // ---- end of MD5 digest -----------------------------------------------------------------

  // Read-only to everyone but the string's own members.
  const char* pText{szEmptyText};
  int nLength{0};

private:
  static constexpr char szEmptyText[1] = "";

  // The text as writable bytes; only valid while the string owns an array.
  char* Buffer() { return const_cast<char*>(pText); }
  // Releases the old text and installs pArray (new[], NUL-terminated, nLen characters).
  void Install(char* pArray, int nLen);
  void Release();
  // nLen new bytes, or null (with the allocation message for pszFor) when they cannot be had.
  static char* NewText(size_t nLen, const char* pszFor);
};

bool operator==(const AString& A, const AString& B);
bool operator==(const AString& A, const char* pszB);
bool operator==(const char* pszA, const AString& B);
bool operator!=(const AString& A, const AString& B);
bool operator!=(const AString& A, const char* pszB);
bool operator!=(const char* pszA, const AString& B);
// Byte order, as strcmp; a null text counts as "".
bool operator<(const AString& A, const AString& B);
bool operator<(const AString& A, const char* pszB);
bool operator<(const char* pszA, const AString& B);
bool operator>(const AString& A, const AString& B);
bool operator<=(const AString& A, const AString& B);
bool operator>=(const AString& A, const AString& B);

// pszText followed by S; a null text counts as "".
AString operator+(const char* pszText, const AString& S);

// Format.ReplacePlaceholder(Value) as a free function, for filling a format one value at a
// time: ReplacePlaceholder("%uMHz", 868u) gives "868MHz".
template <typename T> AString ReplacePlaceholder(const AString& Format, T Value) {
  return Format.ReplacePlaceholder(Value);
}

// AStringUpdate: a buffered appender for building a long text piece by piece.  Characters
// wait in a buffer of nSize bytes (nSize - 1 characters) and reach the target in blocks;
// texts too long for the buffer are appended in one piece.  The target does not show pending
// characters until Flush, which the destructor also does.  The appender does not own the
// target, which must outlive it or be detached first.  A null target, or a buffer that cannot
// be allocated, leaves the appender detached: every write is then ignored.
class AStringUpdate {
public:
  static constexpr int nDefaultSize = 256;

  explicit AStringUpdate(AString* pTarget = nullptr, int nBufferSize = nDefaultSize);
  AStringUpdate(const AStringUpdate&) = delete;
  AStringUpdate& operator=(const AStringUpdate&) = delete;
  virtual ~AStringUpdate();

  // Flushes to the current target, then attaches to pTarget with a buffer of nBufferSize
  // bytes (at least 2).  Answers false, detached, for a null target or a failed allocation.
  virtual bool Attach(AString* pTarget, int nBufferSize = nDefaultSize);
  virtual void PutChar(char c);
  virtual void Put(const char* pszText);
  virtual void Write(const char* pszText);
  // Flushes, then appends Text straight to the target.
  virtual void Write(const AString& Text);
  virtual void Flush();
  // The length the target will have after a flush; 0 when detached.
  int Length() const;

  AString* pString{nullptr};
  char* pBuffer{nullptr};
  int nUsed{0};
  int nSize{0};
};

// ---- Escapes, encodings, paths and lines: free functions ---------------------------------

// Standard Base64 with '=' fill and no line breaks.
AString Base64Encode(const unsigned char* pData, unsigned nLength);
AString Base64EncodeString(const AString& Text);
// The number of bytes the text decodes to: three for every four characters before the first
// '=' (rounded down); -1 when one of those characters is outside the alphabet (blanks and line
// breaks included).
int Base64DecodedLength(const AString& Text);
// Decodes into pBuffer at most nSize bytes and answers how many were written; -1 (nothing
// written) when the text is invalid. The '=' fill is optional.
int Base64Decode(const AString& Text, unsigned char* pBuffer, int nSize);
// The decoded bytes up to the first NUL among them; empty when invalid.
AString Base64DecodeString(const AString& Text);

// base, then Second and Third, each without its leading separators (a piece of nothing else is
// skipped), joined by cSeparator or, when it is NUL, by the last separator in the path so far
// ('/' when it has none). No separator is added after one that is already there: ("dir",
// "file") gives "dir/file", ("C:\\x", "y", "z") gives "C:\\x\\y\\z".
AString CatPath(const AString& Base, const AString& Second, const AString& Third = AString(),
                char cSeparator = 0);

// ---- end of Escapes, encodings, paths and lines: free functions --------------------------

// ---- Tagged text and conversions: free functions -----------------------------------------

// Completes a prefix against the strings from pFirstNode along its list links: the longest
// start (ignoring case) shared by every string that matches the prefix (the shorter of the two
// is the start of the other, ignoring case), in the letters of the first match. Empty when no
// string matches or pFirstNode is null. Nodes that are not strings are passed over.
AString CompletePrefix(const AString* pFirstNode, const AString& Prefix);

// ---- end of Tagged text and conversions: free functions ----------------------------------
