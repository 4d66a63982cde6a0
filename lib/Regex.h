#pragma once
// The library's wildcard pattern language: '*' and '?' as in file names, extended with
// repetition counts, sets, named classes, choices, negated alternatives, balanced constructs,
// bracket counting, captures and a caller-chosen escape character.
//
// A match always covers the whole subject; there is no search inside a longer text.  A subject
// ends at its length or at its first NUL byte.
//
// Language (read left to right; c stands for any character that is not special):
//   c                  c itself (ASCII case folded unless the match is case-sensitive)
//   esc seq            the one byte the escape sequence stands for (see RegexReadEscape)
//   ?                  any one character
//   *                  any run of characters, shortest first
//   # item             item 0 or more times, fewest first
//   @ item             item 1 or more times, fewest first
//   <n> item           item n or more times
//   <n-m> item         item n to m times (':' or ',' also separate; spaces and tabs allowed);
//                      a '*' after the count ("#*", "@*", "<n-m>*") tries the most first
//   [set] [^set]       one character in (not in) the set; ranges a-b, escapes allowed
//   (a|b|~c)           one of the alternatives, in order; '~' negates an alternative
//   {p} {:name:p}      p, captured (with a name)
//   &open:centre:close:  open k times, centre, close k times, k >= 1 smallest first ('&*'
//                      largest first)
//   $* $< $>           the rest of the subject / start only / end only
//   $c[-]N b  $r b     bracket count check / reset, b one of ')' ']' '}'
//   $[^][u|l]X         one character of class X: a alnum, d digit, w word, s space, p punctuation,
//                      q quote, b begins a word, e ends a word (l, u: no character)
// A '|' or '~' at the top level of a compiled pattern gives whole-pattern alternatives.
//
// Errors: every operation that takes an error report appends messages to it with a final line
// feed, reports only the first error and fails at once (empty text, false) when the report is
// not empty on entry.  Nothing here is thread-safe: two process-wide caches are unguarded.

#include <cstddef>
#include <cstdint>

#include "lib/strsup.h"

class ADataList;

// Bytes with a fixed meaning inside compiled patterns.  A pattern holding one does not
// compile; subjects may hold them.
constexpr char REGEX_COMPILED = '\xE0';    // first byte of every compiled pattern
constexpr char REGEX_ALTERNATIVE = '\xE1'; // separates top-level alternatives
constexpr char REGEX_ESCAPE = '\xE2';      // stands where the caller's escape character stood

// ---------------------------------------------------------------------------------------------
// Compiling

// Checks the syntax and answers 0xE0 followed by the prepared pattern (escape characters
// replaced by 0xE2, top-level '|' by 0xE1), or the empty text after a syntax error, which is
// appended to Errors.  cEscape 0 means no escape character.  A pattern holding one of the
// marker bytes 0xE0-0xE2 is refused with "Reserved character 0x.. at '...'".
AString RegexCompile(const AString& Pattern, AString& Errors, char cEscape);
// The apostrophe as escape character.
AString RegexCompile(const AString& Pattern, AString& Errors);
// Errors discarded.
AString RegexCompile(const AString& Pattern, char cEscape);
// File-name patterns: the backslash as escape character, errors discarded.
AString RegexCompileFilePattern(const AString& Pattern);

// Not empty and starting with 0xE0.
bool RegexIsCompiled(const AString& Pattern);
// Compiled and negated as a whole: 0xE0 then '~'.
bool RegexIsNegated(const AString& Pattern);
// "*", "#?", or either preceded by 0xE0: patterns that match every subject.
bool RegexIsMatchAll(const AString& Pattern);

// ---------------------------------------------------------------------------------------------
// Matching, captures and replacement (RegexMatch.cpp)

// One capture of a match: the text is the capture's name (empty when unnamed); it covers
// nLength subject bytes from nStart.
class RegexCapture : public AString {
public:
  RegexCapture(const AString& Name, int nStartAt, int nLengthOf)
      : AString(Name), nStart(nStartAt), nLength(nLengthOf) {}

  int nStart{0};
  int nLength{0};
};

// Whether the whole subject matches Pattern (compiled, or plain: a plain pattern is used as it
// stands, without escape replacement or top-level alternatives).  When pCaptures is given, the
// captures of the matching path are appended to it as RegexCapture objects owned by the list's
// destroy callback (set one that deletes them); after a failed match the list is as it was.
//
// Search limits: a path of the search holds at most 2000 nested matcher calls (a deeper path
// fails silently, so a subject of more than about 2000 bytes cannot match a pattern that
// consumes it byte by byte).  One match spends at most REGEX_MAX_STEPS matcher calls and
// REGEX_MAX_WORK bytes of pattern text built or scanned; past either it is abandoned with the
// message "Pattern too complex to match\n" and answers false.
bool RegexMatch(const AString& Subject, const AString& Pattern, ADataList* pCaptures,
                AString& Errors, bool bCaseSensitive);
constexpr uint32_t REGEX_MAX_DEPTH = 2000;
constexpr uint32_t REGEX_MAX_STEPS = 1000000;
constexpr size_t REGEX_MAX_WORK = size_t(32) << 20;

// Clears Captures (deleting what it held), makes it own RegexCapture objects and matches; a
// plain pattern is compiled first with cEscape.  False on a syntax error.
bool RegexMatchCaptures(const AString& Subject, const AString& Pattern, ADataList& Captures,
                        bool bCaseSensitive, char cEscape);
// Case-sensitive, the apostrophe as escape character.
bool RegexMatchCaptures(const AString& Subject, const AString& Pattern, ADataList& Captures);

// Whether the subject matches; a plain pattern is compiled first with cEscape.  Match-all
// patterns answer true without matching; a syntax error answers false.
bool RegexTest(const AString& Subject, const AString& Pattern, bool bCaseSensitive, char cEscape);
// Case-sensitive, the apostrophe as escape character.
bool RegexTest(const AString& Subject, const AString& Pattern);

// The template with its references replaced, using the captures of a match of Subject.
// cEscape followed by a digit or 'm' is a reference:
//   esc N [sel] [:]        N = 0: the whole subject (no name); N >= 1: the N-th capture
//   esc m name : [sel] [:] the first capture with that exact name
// sel: 'm' the name, 't' the text, 'b' the name and then the text; without one a numbered
// reference writes the name and then the text, a named one the text.  A reference to nothing
// writes nothing.  cEscape followed by anything else writes that byte (so a doubled escape
// character writes one), except that with the backslash as escape character, and for a
// backslash that is not the escape character, an escape sequence gives its byte.  Sequences that
// stand for NUL write nothing.
AString RegexExpand(const AString& Subject, const AString& Template, const ADataList& Captures,
                    char cEscape);

// ---------------------------------------------------------------------------------------------
// Inner operations shared by the compiler and the matcher.  Texts are NUL-terminated; no
// operation reads past the NUL.  pErrors may be null where noted: messages are then dropped.

// Syntax scan from nPos: stops at NUL, at cTerminator (0 for none) or at the first error, and
// answers the position where it stopped.  Brackets nest ("(...)", "<...>", "{...}" and sets);
// "$" specifications and escape sequences (after cEscape, 0 for none) are skipped whole.  The
// nesting is followed without recursion, so any depth is safe.  pErrors may be null.
int RegexScan(const char* pszText, int nPos, char cTerminator, AString* pErrors, char cEscape);
// The position after the "$" specification whose first byte (after the '$') is at nPos.
// Reports a malformed specification to pErrors (may be null: then it only measures).
int RegexScanDollar(const char* pszText, int nPos, AString* pErrors);
// The escape sequence at nPos (the byte after the escape character):
//   n r t -> 10 13 9;   x or X and one or two hex digits -> their value (0 without a digit);
//   1-9 and up to two more decimal digits -> their value modulo 256;   0 -> 0;
//   any other byte -> itself;   the end of the text -> 0 (nPos is not moved).
// Answers the byte and moves nPos past the sequence.
uint8_t RegexReadEscape(const char* pszText, int& nPos);
// Replaces each cEscape (0 for none) by 0xE2, keeping the sequence after it (so an escaped
// escape character stays plain), then, when the text holds a '|', each top-level '|' by 0xE1.
// Results are kept in a cache of 20 entries.  pErrors may be null.
AString RegexPrepare(const AString& Pattern, AString* pErrors, char cEscape);
// Builds the membership table (1 for a member) of the set whose first byte after '[' is at
// nPos, and moves nPos past the closing ']'.  Case-insensitive sets hold both cases of each
// member.  NUL is never a member.  "Unterminated class at '%s'\n" when the text ends first
// (nPos is then left alone).  Tables are kept in a cache of 20 entries, keyed by the set text
// and the case mode.  Answers false on an error.  pErrors may be null.
bool RegexCompileClass(const char* pszText, int& nPos, AString* pErrors, uint8_t aTable[256],
                       bool bCaseSensitive);

// Whether the set cache holds the table of a set text (the bytes after '[' up to and including
// ']') built for the case mode.  For tests of the cache.
bool RegexClassCacheHolds(const AString& ClassText, bool bCaseSensitive);
