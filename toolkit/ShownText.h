#pragma once

// Texts from outside the program on their way to the user.
//
// Names and paths read from a file, the command line or the wire end up in message boxes, the
// banner line and captions.  Nothing bounds them where they come from: a device name padded to
// megabytes would give a box tens of thousands of pixels wide, and the toolkit would spend
// minutes and gigabytes laying it out.  These functions cut such a text to MaxShownCharacters
// characters before the toolkit sees it, reading no more of its bytes than that needs (at most
// four per character from each end), so that a text of any length costs what a short one
// does.  A cut text shows "…" where characters were left out.  Cuts fall between characters:
// a UTF-8 sequence is never split.
//
// A shown text is drawn in the order its characters come: the direction controls that would
// turn that order (U+202A-U+202E, U+2066-U+2069), so that "report-\u202Egpj.exe" reads
// "report-exe.jpg", are each shown as ShownDirectionControl.

#include <wx/string.h>

#include <cstddef>

#include "lib/strsup.h"

// The most characters of an outside text that are shown, "…" included: a word this long, which
// a message box cannot break, still fits the box on a screen 1024 pixels wide, even in capitals.
constexpr size_t MaxShownCharacters = 80;

// The ellipsis that stands for the characters left out.
extern const wxUniChar ShownEllipsis;
// What stands for a direction control: the replacement character.
extern const wxUniChar ShownDirectionControl;

// Where a text too long to show loses its characters: at its end, or in its middle so that its
// end stays in sight (a path's file name, a label that ends in a model name).
enum class ShownCut { AtEnd, InMiddle };

// UTF-8 bytes as toolkit text, one character per byte when they are no valid UTF-8 (a file
// written in an 8-bit code page), so that nothing of a message is lost.  Neither cut nor
// changed otherwise, for a field the user edits; empty for no bytes.
wxString ToolkitText(const char* pText, size_t nBytes);
wxString ToolkitText(const AString& Text);

// The number of the nBytes bytes at pText that hold their first nMaxCharacters characters,
// ending on a character boundary; nBytes when the whole text is that short.  Reads at most
// 4 * nMaxCharacters + 1 bytes.
size_t ShownPrefixBytes(const char* pText, size_t nBytes, size_t nMaxCharacters);

// The text as ToolkitText converts it, at most MaxShownCharacters characters with the "…".
wxString ShownText(const char* pText, size_t nBytes, ShownCut Cut = ShownCut::AtEnd);
wxString ShownText(const AString& Text, ShownCut Cut = ShownCut::AtEnd);
// A toolkit text cut the same way.
wxString ShownText(const wxString& Text, ShownCut Cut = ShownCut::AtEnd);

// A path the user is to open or type, of the program's own making (its folder, a document in
// it): shown whole, since a cut path leads nowhere, direction controls aside, and broken into lines
// after a '/' so that no line is longer than MaxShownCharacters unless one name in it is.  Paths
// are bounded by the system, so this costs no more than a short text.
wxString ShownPath(const wxString& Path);

// The 8-bit text of a data file (device tables, status texts) up to its first NUL, one
// character per byte, cut as ShownText cuts.
wxString ByteText(const AString& Text, ShownCut Cut = ShownCut::AtEnd);
