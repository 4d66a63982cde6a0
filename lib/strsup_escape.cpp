// Escapes and quoting, the XML, URL and Base64 codings, line readers and file-path parts.

#include "lib/strsup.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "lib/StdData.h"
#include "lib/TextBuild.h"
#include "lib/TextScan.h"

namespace {

// The escape table: raw characters and the letter or character that follows the backslash.
const char szEscapeRaw[] = "\\\"'\n\r\t\b";
const char szEscapeCode[] = "\\\"'nrtb";

// Characters that UrlEncode writes as "%xx".
const char szUrlSet[] = " !#$%&'()*+,-:;<=>?@[\"\\]^{}~";

const char szBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool IsQuoteChar(char c) {
  return c == '"' || c == '\'';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The decoder's reverse table: 6-bit values for the alphabet, 0xFF for every other byte.
const unsigned char* Base64Values() {
  static const struct Table {
    unsigned char aValues[256];
    Table() {
      memset(aValues, 0xFF, sizeof(aValues));
      for (int i = 0; i < 64; i++) {
        aValues[(unsigned char)szBase64Alphabet[i]] = (unsigned char)i;
      }
    }
  } table;
  return table.aValues;
}

// The number of characters before the first '=' when all of them are in the alphabet, else -1.
int Base64Digits(const AString& text) {
  const unsigned char* pValues = Base64Values();
  int n = 0;
  while (n < text.nLength && text.pText[n] != '=') {
    if (pValues[(unsigned char)text.pText[n]] == 0xFF) {
      return -1;
    }
    n++;
  }
  return n;
}

// The position where the last path component begins: after the last separator, or 0.
int LastComponentStart(const AString& path) {
  for (int i = path.nLength - 1; i >= 0; i--) {
    if (IsSeparator(path.pText[i])) {
      return i + 1;
    }
  }
  return 0;
}

// The position of the extension's dot: the last '.' of the last component, provided it is not
// the component's first character (a hidden file's name is no extension); -1 when none.
int ExtensionDot(const AString& path) {
  int nStart = LastComponentStart(path);
  for (int i = path.nLength - 1; i > nStart; i--) {
    if (path.pText[i] == '.') {
      return i;
    }
  }
  return -1;
}

} // namespace

// ---- Escapes and quoting ------------------------------------------------------------------

AString AString::Escape() const {
  AString result;
  ATextBuilder update{size_t(nLength)};
  for (int i = 0; i < nLength; i++) {
    const char* pEntry = strchr(szEscapeRaw, pText[i]);
    if (pEntry == nullptr) {
      update.Put(pText[i]);
      continue;
    }
    update.Put('\\');
    update.Put(szEscapeCode[pEntry - szEscapeRaw]);
  }
  update.Finish(result);
  return result;
}

AString AString::Unescape() const {
  AString result;
  ATextBuilder update{size_t(nLength)};
  int i = 0;
  while (i < nLength) {
    if (pText[i] != '\\') {
      update.Put(pText[i++]);
      continue;
    }
    // A lone backslash at the very end produces nothing.
    if (i + 1 >= nLength) {
      break;
    }
    const char* pEntry = strchr(szEscapeCode, pText[i + 1]);
    if (pEntry != nullptr) {
      update.Put(szEscapeRaw[pEntry - szEscapeCode]);
      i += 2;
      continue;
    }
    int nPos = i + 1;
    char c = DecodeEscapeSequence(pText, &nPos, nLength);
    // A sequence that decodes to NUL ("\0", "\x" without digits) produces nothing: the text
    // holds no NUL characters.
    if (c != 0) {
      update.Put(c);
    }
    i = nPos > i + 1 ? nPos : i + 2;
  }
  update.Finish(result);
  return result;
}

AString AString::Quotify(bool bCloseQuote, bool bAlways) const {
  if (!bAlways && strchr(pText, ' ') == nullptr) {
    return *this;
  }
  AString result("\"");
  result += *this;
  if (bCloseQuote) {
    result += '"';
  }
  return result;
}

AString AString::DeQuotify(bool bKeepUnmatched) const {
  if (nLength >= 1 && IsQuoteChar(pText[0]) && pText[nLength - 1] == pText[0]) {
    return nLength == 1 ? AString() : Mid(1, nLength - 2);
  }
  if (!bKeepUnmatched && nLength >= 1 && IsQuoteChar(pText[0])) {
    return Mid(1);
  }
  return *this;
}

// ---- XML and URL codings ------------------------------------------------------------------

AString AString::XmlEscape() const {
  AString s = ReplaceAll(*this, "&", "&amp;");
  s = ReplaceAll(s, "<", "&lt;");
  return ReplaceAll(s, ">", "&gt;");
}

AString AString::XmlUnescape() const {
  // "&amp;" goes last, so "&amp;lt;" becomes "&lt;" and not "<".
  AString s = ReplaceAll(*this, "&lt;", "<");
  s = ReplaceAll(s, "&gt;", ">");
  return ReplaceAll(s, "&amp;", "&");
}

AString AString::UrlEncode() const {
  static const char szHex[] = "0123456789abcdef";
  AString result;
  ATextBuilder update{size_t(nLength)};
  for (int i = 0; i < nLength; i++) {
    char c = pText[i];
    if (strchr(szUrlSet, c) == nullptr) {
      update.Put(c);
      continue;
    }
    update.Put('%');
    update.Put(szHex[(unsigned char)c >> 4]);
    update.Put(szHex[(unsigned char)c & 15]);
  }
  update.Finish(result);
  return result;
}

AString AString::UrlDecode() const {
  AString result;
  ATextBuilder update{size_t(nLength)};
  int i = 0;
  while (i < nLength) {
    char c = pText[i++];
    if (c == '+') {
      update.Put(' ');
      continue;
    }
    if (c != '%') {
      update.Put(c);
      continue;
    }
    // The '%' takes the next two characters (or what is left) whatever they are.
    int nHigh = i < nLength ? HexValue(pText[i]) : -1;
    int nLow = i + 1 < nLength ? HexValue(pText[i + 1]) : -1;
    i = i + 2 < nLength ? i + 2 : nLength;
    if (nHigh < 0) {
      continue;
    }
    int nByte = nLow < 0 ? nHigh : nHigh * 16 + nLow;
    // "%00" would put a NUL inside the text, which holds none: it produces nothing.
    if (nByte != 0) {
      update.Put((char)nByte);
    }
  }
  update.Finish(result);
  return result;
}

// ---- Base64 -------------------------------------------------------------------------------

AString Base64Encode(const unsigned char* pData, unsigned nLength) {
  AString result;
  if (pData == nullptr || nLength == 0) {
    return result;
  }
  // Refused when the text would not fit an int length.
  const uint64_t nChars = ((uint64_t)nLength + 2) / 3 * 4;
  if (nChars >= (uint64_t)INT32_MAX) {
    return result;
  }
  char* pOut = new (std::nothrow) char[nChars + 1];
  if (pOut == nullptr) {
    return result;
  }
  char* p = pOut;
  unsigned i = 0;
  for (; i + 3 <= nLength; i += 3) {
    uint32_t n = (uint32_t)pData[i] << 16 | (uint32_t)pData[i + 1] << 8 | pData[i + 2];
    *p++ = szBase64Alphabet[n >> 18];
    *p++ = szBase64Alphabet[(n >> 12) & 63];
    *p++ = szBase64Alphabet[(n >> 6) & 63];
    *p++ = szBase64Alphabet[n & 63];
  }
  if (i < nLength) {
    uint32_t n = (uint32_t)pData[i] << 16;
    if (i + 1 < nLength) {
      n |= (uint32_t)pData[i + 1] << 8;
    }
    *p++ = szBase64Alphabet[n >> 18];
    *p++ = szBase64Alphabet[(n >> 12) & 63];
    *p++ = i + 1 < nLength ? szBase64Alphabet[(n >> 6) & 63] : '=';
    *p++ = '=';
  }
  *p = 0;
  result.AdoptBuffer(pOut);
  return result;
}

AString Base64EncodeString(const AString& text) {
  return Base64Encode(reinterpret_cast<const unsigned char*>(text.pText), (unsigned)text.nLength);
}

int Base64DecodedLength(const AString& text) {
  int n = Base64Digits(text);
  return n < 0 ? -1 : (int)((int64_t)n * 3 / 4);
}

int Base64Decode(const AString& text, unsigned char* pBuffer, int nSize) {
  const int nDigits = Base64Digits(text);
  if (nDigits < 0) {
    return -1;
  }
  const int nLength = (int)((int64_t)nDigits * 3 / 4);
  const int nCount = pBuffer == nullptr || nSize <= 0 ? 0 : nLength < nSize ? nLength : nSize;
  const unsigned char* pValues = Base64Values();
  // Characters past the digits read as 0; the byte counts above never need them.
  auto digit = [&](int k) -> uint32_t {
    return k < nDigits ? pValues[(unsigned char)text.pText[k]] : 0;
  };
  int nOut = 0;
  int k = 0;
  for (; nOut + 3 <= nCount; nOut += 3, k += 4) {
    uint32_t n = digit(k) << 18 | digit(k + 1) << 12 | digit(k + 2) << 6 | digit(k + 3);
    pBuffer[nOut] = (unsigned char)(n >> 16);
    pBuffer[nOut + 1] = (unsigned char)(n >> 8);
    pBuffer[nOut + 2] = (unsigned char)n;
  }
  if (nOut < nCount) {
    uint32_t n = digit(k) << 18 | digit(k + 1) << 12 | digit(k + 2) << 6;
    pBuffer[nOut++] = (unsigned char)(n >> 16);
    if (nOut < nCount) {
      pBuffer[nOut++] = (unsigned char)(n >> 8);
    }
  }
  return nCount;
}

AString Base64DecodeString(const AString& text) {
  AString result;
  int nLength = Base64DecodedLength(text);
  if (nLength <= 0) {
    return result;
  }
  unsigned char* pBytes = new (std::nothrow) unsigned char[(size_t)nLength + 1];
  if (pBytes == nullptr) {
    return result;
  }
  int nGot = Base64Decode(text, pBytes, nLength);
  pBytes[nGot < 0 ? 0 : nGot] = 0;
  // The string ends at the first NUL byte of the decoded data.
  result.AdoptBuffer(reinterpret_cast<char*>(pBytes));
  return result;
}

// ---- Line readers -------------------------------------------------------------------------

namespace {

// How one reader treats a byte.
enum class ByteRole { Store, Skip, End };

// Reads bytes until one ends the text; answers -1 when the input ended before any byte was
// stored, else the length of the text. The bytes gather in a growing block rather than through
// AStringUpdate, so a very long line costs a few reallocations, not one per 255 bytes.
template <typename GetByte, typename Classify>
int ReadText(AString& target, GetByte getByte, Classify classify) {
  target.Clear();
  ATextBuilder text;
  bool bStored = false;
  for (;;) {
    int c = getByte();
    if (c < 0) {
      if (!bStored) {
        return -1;
      }
      break;
    }
    ByteRole role = classify(c);
    if (role == ByteRole::End) {
      break;
    }
    if (role == ByteRole::Store) {
      text.Put((char)c);
      bStored = true;
    }
  }
  // When the text cannot be held the string stays empty (the builder reports it).
  text.Finish(target);
  return target.nLength;
}

ByteRole LineRole(int c) {
  if (c == 0 || c == '\r') {
    return ByteRole::Skip;
  }
  return c == '\n' ? ByteRole::End : ByteRole::Store;
}

int FileByte(FILE* pFile) {
  int c = fgetc(pFile);
  return c == EOF ? -1 : c;
}

} // namespace

int AString::ReadLine(AStdData& channel) {
  return ReadText(
      *this, [&] { return channel.GetC(); }, LineRole);
}

int AString::ReadLine(FILE* pFile) {
  if (pFile == nullptr) {
    Clear();
    return -1;
  }
  return ReadText(
      *this, [&] { return FileByte(pFile); }, LineRole);
}

int AString::ReadString(AStdData& channel) {
  return ReadText(
      *this, [&] { return channel.GetC(); },
      [](int c) { return c == 0 ? ByteRole::End : ByteRole::Store; });
}

int AString::ReadString(FILE* pFile) {
  if (pFile == nullptr) {
    Clear();
    return -1;
  }
  return ReadText(
      *this, [&] { return FileByte(pFile); },
      [](int c) {
        if (c == 0) {
          return ByteRole::End;
        }
        return c == '\r' ? ByteRole::Skip : ByteRole::Store;
      });
}

int AString::ReadBlock(FILE* pFile, const AString* pFirstLine) {
  AString line;
  bool bHaveLine = false;
  if (pFirstLine != nullptr) {
    line = *pFirstLine;
    bHaveLine = true;
  } else if (pFile != nullptr) {
    bHaveLine = line.ReadLine(pFile) >= 0;
  }
  int nAppended = 0;
  int nDepth = 0;
  while (bHaveLine) {
    AString trimmed = line.Trim();
    if (trimmed.nLength > 0) {
      const char* p = trimmed.pText;
      if (strchr(p, '{') != nullptr) {
        nDepth++;
      }
      bool bCloses = p[0] == '}' || strchr(p + 1, '}') != nullptr;
      if (bCloses) {
        if (nDepth == 1) {
          break;
        }
        nDepth--;
      }
      *this += trimmed;
      *this += '\n';
      nAppended++;
    }
    bHaveLine = pFile != nullptr && line.ReadLine(pFile) >= 0;
  }
  return nAppended;
}

// ---- Paths --------------------------------------------------------------------------------

AString AString::FileName() const {
  if (nLength <= 1) {
    return *this;
  }
  if (IsSeparator(pText[nLength - 1])) {
    return AString();
  }
  for (int i = nLength - 1; i >= 1; i--) {
    if (IsSeparator(pText[i])) {
      return Mid(i + 1);
    }
  }
  if (pText[1] == ':') {
    return Mid(2);
  }
  // A separator in front ("/tmp") still ends the directory part: the name is what follows it.
  if (IsSeparator(pText[0])) {
    return Mid(1);
  }
  return *this;
}

AString AString::DirectoryName() const {
  if (nLength == 0) {
    return AString();
  }
  if (nLength == 1) {
    return IsSeparator(pText[0]) ? *this : AString();
  }
  if (IsSeparator(pText[nLength - 1])) {
    return Left(nLength - 1);
  }
  for (int i = nLength - 1; i >= 1; i--) {
    if (IsSeparator(pText[i])) {
      return Left(i);
    }
  }
  if (pText[1] == ':') {
    return Left(2);
  }
  return IsSeparator(pText[0]) ? Left(1) : AString();
}

AString AString::StripExtension() const {
  int nDot = ExtensionDot(*this);
  return nDot < 0 ? *this : Left(nDot);
}

AString AString::Extension() const {
  int nDot = ExtensionDot(*this);
  return nDot < 0 ? AString() : Mid(nDot + 1);
}

AString CatPath(const AString& base, const AString& second, const AString& third, char cSeparator) {
  AString path(base);
  for (const AString* pPiece : {&second, &third}) {
    int nSkip = 0;
    while (nSkip < pPiece->nLength && IsSeparator(pPiece->pText[nSkip])) {
      nSkip++;
    }
    if (nSkip == pPiece->nLength) {
      continue;
    }
    char cUse = cSeparator != 0 ? cSeparator : path.PathSeparator();
    if (path.nLength > 0) {
      char cLast = path.pText[path.nLength - 1];
      if (cLast != cUse && !IsSeparator(cLast)) {
        path += cUse;
      }
    }
    path += pPiece->pText + nSkip;
  }
  return path;
}
