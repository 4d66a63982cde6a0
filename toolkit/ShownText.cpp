#include "toolkit/ShownText.h"

#include <wx/strconv.h>

#include <algorithm>
#include <cstring>

const wxUniChar ShownEllipsis(0x2026);
const wxUniChar ShownDirectionControl(0xFFFD);

namespace {

// The characters kept of a text that is cut in its middle: the head, then the tail.
constexpr size_t TailCharacters = (MaxShownCharacters - 1) / 2;
constexpr size_t HeadCharacters = MaxShownCharacters - 1 - TailCharacters;

// UTF-8 continuation bytes (10xxxxxx) never begin a character.
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the last nMaxCharacters characters of the text begin.  Reads at most
// 4 * nMaxCharacters bytes from the end.
size_t ShownSuffixStart(const char* pText, size_t nBytes, size_t nMaxCharacters) {
  const size_t nMostBytes = 4 * nMaxCharacters;
  size_t nAt = nBytes;
  size_t nCharacters = 0;
  while (nAt > 0 && nCharacters < nMaxCharacters && nBytes - nAt < nMostBytes) {
    --nAt;
    if (!IsContinuation(pText[nAt]))
      ++nCharacters;
  }
  // Stopped by the byte bound inside a sequence: its rest is no whole character.
  while (nAt < nBytes && IsContinuation(pText[nAt]))
    ++nAt;
  return nAt;
}

// The first or the last nCharacters characters of a converted piece: bytes that are no UTF-8
// convert one character per byte, so a piece can come out longer than its bytes were counted.
wxString Head(wxString Text, size_t nCharacters) {
  if (Text.length() > nCharacters)
    Text.Truncate(nCharacters);
  return Text;
}
wxString Tail(const wxString& Text, size_t nCharacters) {
  return Text.length() > nCharacters ? Text.Right(nCharacters) : Text;
}

// The embeddings, overrides and isolates that turn the order in which the characters after
// them are drawn: "report-\u202Egpj.exe" would read "report-exe.jpg".
bool IsDirectionControl(wxUniChar c) {
  const wxUint32 n = c.GetValue();
  return (n >= 0x202A && n <= 0x202E) || (n >= 0x2066 && n <= 0x2069);
}

// The text with each direction control in it shown as ShownDirectionControl, so that the
// characters are drawn in the order they come and the user sees that something was there.
wxString WithoutDirectionControls(wxString Text) {
  for (wxString::iterator It = Text.begin(); It != Text.end(); ++It) {
    if (IsDirectionControl(*It))
      *It = ShownDirectionControl;
  }
  return Text;
}

} // namespace

wxString ToolkitText(const AString& Text) {
  return ToolkitText(Text.pText, static_cast<size_t>(std::max(Text.nLength, 0)));
}

wxString ToolkitText(const char* pText, size_t nBytes) {
  if (pText == nullptr || nBytes == 0)
    return wxString();
  const wxString Converted = wxString::FromUTF8(pText, nBytes);
  if (!Converted.empty())
    return Converted;
  return wxString(pText, wxConvISO8859_1, nBytes);
}

size_t ShownPrefixBytes(const char* pText, size_t nBytes, size_t nMaxCharacters) {
  const size_t nMostBytes = std::min(nBytes, 4 * nMaxCharacters + 1);
  size_t nCharacters = 0;
  for (size_t nAt = 0; nAt < nMostBytes; ++nAt) {
    if (IsContinuation(pText[nAt]))
      continue;
    if (nCharacters == nMaxCharacters)
      return nAt;
    ++nCharacters;
  }
  if (nMostBytes == nBytes)
    return nBytes;
  // Four bytes a character and still no end: no UTF-8, which converts one character per byte
  // and is cut again once converted.  A lead byte in reach is still cut before.
  size_t nAt = nMostBytes - 1;
  while (nAt > 0 && IsContinuation(pText[nAt]))
    --nAt;
  return nAt > 0 ? nAt : nMostBytes;
}

wxString ShownText(const char* pText, size_t nBytes, ShownCut Cut) {
  if (pText == nullptr)
    return wxString();
  // Short enough in bytes to convert whole; measured again once converted.
  if (ShownPrefixBytes(pText, nBytes, MaxShownCharacters) == nBytes)
    return ShownText(ToolkitText(pText, nBytes), Cut);
  if (Cut == ShownCut::AtEnd) {
    const size_t nHead = ShownPrefixBytes(pText, nBytes, MaxShownCharacters - 1);
    return WithoutDirectionControls(Head(ToolkitText(pText, nHead), MaxShownCharacters - 1) +
                                    ShownEllipsis);
  }
  const size_t nHead = ShownPrefixBytes(pText, nBytes, HeadCharacters);
  const size_t nTail = std::max(nHead, ShownSuffixStart(pText, nBytes, TailCharacters));
  return WithoutDirectionControls(Head(ToolkitText(pText, nHead), HeadCharacters) + ShownEllipsis +
                                  Tail(ToolkitText(pText + nTail, nBytes - nTail), TailCharacters));
}

wxString ShownText(const AString& Text, ShownCut Cut) {
  return ShownText(Text.pText, static_cast<size_t>(std::max(Text.nLength, 0)), Cut);
}

wxString ShownText(const wxString& Text, ShownCut Cut) {
  if (Text.length() <= MaxShownCharacters)
    return WithoutDirectionControls(Text);
  if (Cut == ShownCut::AtEnd)
    return WithoutDirectionControls(Text.Left(MaxShownCharacters - 1) + ShownEllipsis);
  return WithoutDirectionControls(Text.Left(HeadCharacters) + ShownEllipsis +
                                  Text.Right(TailCharacters));
}

wxString ShownPath(const wxString& Path) {
  wxString Lines;
  size_t nLineStart = 0; // where the line being filled begins in Lines
  size_t nFrom = 0;
  while (nFrom < Path.length()) {
    // The next piece runs up to and with the next '/', or to the end.
    size_t nTo = Path.find('/', nFrom);
    nTo = nTo == wxString::npos ? Path.length() : nTo + 1;
    const size_t nPiece = nTo - nFrom;
    const size_t nLine = Lines.length() - nLineStart;
    if (nLine > 0 && nLine + nPiece > MaxShownCharacters) {
      Lines += '\n';
      nLineStart = Lines.length();
    }
    Lines += Path.Mid(nFrom, nPiece);
    nFrom = nTo;
  }
  return WithoutDirectionControls(Lines);
}

wxString ByteText(const AString& Text, ShownCut Cut) {
  // Up to the first NUL, as the 8-bit text the tables hold has always been read; past the
  // part shown only when the end is shown too.
  const size_t nLength = static_cast<size_t>(std::max(Text.nLength, 0));
  const size_t nBytes = strnlen(
      Text.pText, Cut == ShownCut::AtEnd ? std::min(nLength, MaxShownCharacters + 1) : nLength);
  const auto Bytes = [&Text](size_t nFrom, size_t nCount) {
    return wxString(Text.pText + nFrom, wxConvISO8859_1, nCount);
  };
  if (nBytes <= MaxShownCharacters)
    return Bytes(0, nBytes);
  if (Cut == ShownCut::AtEnd)
    return Bytes(0, MaxShownCharacters - 1) + ShownEllipsis;
  return Bytes(0, HeadCharacters) + ShownEllipsis + Bytes(nBytes - TailCharacters, TailCharacters);
}
