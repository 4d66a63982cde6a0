#include "lib/strsup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/StdData.h"
#include "lib/StdFile.h"
#include "lib/StdMemFile.h"

namespace {

// A channel over a fixed block of bytes, handing them out at most nChunk at a time.
class ByteChannel : public AStdData {
public:
  explicit ByteChannel(std::string bytes, uint32_t nChunk = 1)
      : data(std::move(bytes)), nChunk(nChunk) {}
  bool IsOpen() const override { return true; }
  int ReadRaw(void* pBuffer, uint32_t nBytes) override {
    if (nPos >= data.size()) {
      return -1;
    }
    size_t n = std::min<size_t>({nBytes, nChunk, data.size() - nPos});
    memcpy(pBuffer, data.data() + nPos, n);
    nPos += n;
    return (int)n;
  }

private:
  std::string data;
  uint32_t nChunk;
  size_t nPos{0};
};

// A temporary stdio file holding the bytes, positioned at its start.
FILE* FileWith(const std::string& bytes) {
  FILE* pFile = tmpfile();
  if (pFile != nullptr) {
    fwrite(bytes.data(), 1, bytes.size(), pFile);
    rewind(pFile);
  }
  return pFile;
}

struct Line {
  int nResult;
  std::string text;
  bool operator==(const Line& o) const { return nResult == o.nResult && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << l.nResult << ":'" << l.text << "'";
}

// Every answer of a reader until it reports the end, with the text after each call.
template <typename Read> std::vector<Line> ReadAll(Read read) {
  std::vector<Line> lines;
  AString s("stale");
  for (int i = 0; i < 10; i++) {
    int n = read(s);
    lines.push_back({n, s.pText});
    if (n < 0) {
      break;
    }
  }
  return lines;
}

} // namespace

TEST(Escapes, EscapeAndUnescape) {
  struct Case {
    const char* pszRaw;
    const char* pszEscaped;
  } const aCases[] = {
      {"it's", "it\\'s"},
      {"a\tb\nc\rd\be", "a\\tb\\nc\\rd\\be"},
      {"\\ \"q\"", "\\\\ \\\"q\\\""},
      {"bell\a", "bell\a"}, // not in the table: copied as it is
      {"", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszRaw);
    EXPECT_EQ(AString(c.pszRaw).Escape(), c.pszEscaped);
    EXPECT_EQ(AString(c.pszEscaped).Unescape(), c.pszRaw);
  }
}

TEST(Escapes, UnescapeSequences) {
  struct Case {
    const char* pszText;
    const char* pszWant;
  } const aCases[] = {
      {"\\nz", "\nz"}, {"\\65\\66", "AB"}, {"\\x41B", "AB"},
      {"\\q", "q"},    {"\\101", "e"},  // decimal, not octal
      {"ab\\", "ab"},                   // a lone backslash at the end is dropped
      {"\\", ""},      {"a\\0b", "ab"}, // a sequence that decodes to NUL produces nothing
      {"a\\xg", "ag"}, {"\\x", ""},        {"\\x4", "\x04"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).Unescape(), c.pszWant);
  }
}

TEST(Escapes, QuotifyAndDeQuotify) {
  struct QuoteCase {
    const char* pszText;
    bool bClose, bAlways;
    const char* pszWant;
  } const aQuote[] = {
      {"a b", true, false, "\"a b\""}, {"ab", true, false, "ab"}, {"", true, false, ""},
      {"ab", false, true, "\"ab"},     {"", true, true, "\"\""},  {"", false, true, "\""},
      {"a\tb", true, false, "a\tb"}, // only a space asks for quotes
  };
  for (const QuoteCase& c : aQuote) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).Quotify(c.bClose, c.bAlways), c.pszWant);
  }

  struct DeQuoteCase {
    const char* pszText;
    bool bKeepUnmatched;
    const char* pszWant;
  } const aDeQuote[] = {
      {"\"ab\"", false, "ab"},       {"'ab'", false, "ab"},         {"\"abc", false, "abc"},
      {"abc\"", false, "abc\""},     {"\"abc'", false, "abc'"},     {"\"", false, ""},
      {"\"abc", true, "\"abc"},      {"\"\"x\"\"", false, "\"x\""}, // one layer only
      {"\"a\\\"\"", false, "a\\\""},                                // escapes stay as they are
  };
  for (const DeQuoteCase& c : aDeQuote) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).DeQuotify(c.bKeepUnmatched), c.pszWant);
  }
}

TEST(Encodings, Xml) {
  EXPECT_EQ(AString("a&b<c>d\"'").XmlEscape(), "a&amp;b&lt;c&gt;d\"'");
  EXPECT_EQ(AString("&amp;&lt;&gt;").XmlUnescape(), "&<>");
  EXPECT_EQ(AString("&amp;lt;").XmlUnescape(), "&lt;");
  EXPECT_EQ(AString("x<&>").XmlEscape().XmlUnescape(), "x<&>");
}

TEST(Encodings, Url) {
  struct Case {
    const char* pszText;
    const char* pszWant;
  } const aEncode[] = {
      {"a b/c", "a%20b/c"},
      {"+-", "%2b%2d"},
      {" !#$%&'()*+,-:;<=>?@[\"\\]^{}~", "%20%21%23%24%25%26%27%28%29%2a%2b%2c%2d%3a%3b%3c%3d%3e%3f"
                                         "%40%5b%22%5c%5d%5e%7b%7d%7e"},
      {"._|`\x01\xff", "._|`\x01\xff"}, // passed unchanged
  };
  for (const Case& c : aEncode) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).UrlEncode(), c.pszWant);
    EXPECT_EQ(AString(c.pszWant).UrlDecode(), c.pszText);
  }
  const Case aDecode[] = {
      {"a%20b+c", "a b c"}, {"%4G", "\x04"}, {"%zz", ""},   {"100%", "100"},
      {"%4", "\x04"},       {"%4Fx", "Ox"},  {"%00x", "x"}, // a NUL byte cannot be held: dropped
  };
  for (const Case& c : aDecode) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(AString(c.pszText).UrlDecode(), c.pszWant);
  }
}

TEST(Encodings, Base64) {
  struct Case {
    const char* pszBytes;
    const char* pszText;
  } const aCases[] = {
      {"", ""},        {"A", "QQ=="},        {"AB", "QUI="},
      {"ABC", "QUJD"}, {"ABCD", "QUJDRA=="}, {"\xff\xfe\xfd", "//79"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(c.pszBytes),
                           (unsigned)strlen(c.pszBytes)),
              c.pszText);
    EXPECT_EQ(Base64EncodeString(AString(c.pszBytes)), c.pszText);
    EXPECT_EQ(Base64DecodeString(AString(c.pszText)), c.pszBytes);
  }
  const unsigned char aZero[] = {'a', 0, 'b'};
  EXPECT_EQ(Base64Encode(aZero, 3), "YQBi");
  EXPECT_EQ(Base64DecodeString(AString("YQBi")), "a"); // a NUL byte ends the string

  struct LengthCase {
    const char* pszText;
    int nWant;
  } const aLengths[] = {
      {"Q", 0},      {"QQ", 1},       {"QUJD!A==", -1}, {"=abc", 0},
      {"QUJDRA", 4}, {"QUJD RA", -1}, {"QUJD\n", -1},   {"", 0},
  };
  for (const LengthCase& c : aLengths) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(Base64DecodedLength(AString(c.pszText)), c.nWant);
  }
  EXPECT_EQ(Base64DecodeString(AString("Q")), "");
  EXPECT_EQ(Base64DecodeString(AString("QU!D")), "");
}

TEST(Encodings, Base64DecodeIntoBuffer) {
  struct Case {
    const char* pszText;
    int nSize;
    int nWant;
    const char* pszWant;
  } const aCases[] = {
      {"QUJDREVG", 4, 4, "ABCD"}, // cut to the buffer
      {"QUJDRA", 10, 4, "ABCD"},  // fill characters are optional
      {"QUJDRA==", 10, 4, "ABCD"}, {"QUJDREU", 10, 5, "ABCDE"},
      {"QUJDREVG", 0, 0, ""},      {"QU*", 10, -1, ""}, // nothing written
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszText);
    unsigned char aBuffer[12];
    memset(aBuffer, '#', sizeof(aBuffer));
    EXPECT_EQ(Base64Decode(AString(c.pszText), aBuffer, c.nSize), c.nWant);
    size_t n = strlen(c.pszWant);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(aBuffer), n), c.pszWant);
    EXPECT_EQ(aBuffer[n], '#'); // nothing past what was answered
  }
}

TEST(LineReaders, ReadLineFromChannelAndFile) {
  struct Case {
    const char* pszWhat;
    std::string bytes;
    std::vector<Line> want;
  } const aCases[] = {
      {"CRLF then a last line without end", "a\r\nb", {{1, "a"}, {1, "b"}, {-1, ""}}},
      {"NUL skipped", std::string("x\0y\n", 4), {{2, "xy"}, {-1, ""}}},
      {"empty input", "", {{-1, ""}}},
      {"single LF", "\n", {{0, ""}, {-1, ""}}},
      {"empty lines between", "a\n\n\nb\n", {{1, "a"}, {0, ""}, {0, ""}, {1, "b"}, {-1, ""}}},
      {"only CRs at the end", "a\n\r\r", {{1, "a"}, {-1, ""}}},
      {"byte 0xFF is data", "\xff\n", {{1, "\xff"}, {-1, ""}}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    for (uint32_t nChunk : {1u, 3u}) {
      ByteChannel channel(c.bytes, nChunk);
      EXPECT_EQ(ReadAll([&](AString& s) { return s.ReadLine(channel); }), c.want);
    }
    if (!c.bytes.empty()) { // a memory view needs data
      AStdMemFile memory;
      ASSERT_TRUE(memory.Open("r", c.bytes.data(), (uint32_t)c.bytes.size()));
      EXPECT_EQ(ReadAll([&](AString& s) { return s.ReadLine(memory); }), c.want);
    }
    FILE* pFile = FileWith(c.bytes);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(ReadAll([&](AString& s) { return s.ReadLine(pFile); }), c.want);
    fclose(pFile);

    // The same bytes in a real file read through the file channel.
    char szPath[] = "/tmp/qm_readline_XXXXXX";
    int nFd = mkstemp(szPath);
    ASSERT_GE(nFd, 0);
    ASSERT_EQ(write(nFd, c.bytes.data(), c.bytes.size()), (ssize_t)c.bytes.size());
    close(nFd);
    AStdFile file;
    ASSERT_TRUE(file.Open(szPath, "rb"));
    EXPECT_EQ(ReadAll([&](AString& s) { return s.ReadLine(file); }), c.want);
    file.Close();
    unlink(szPath);
  }
  AString s("stale");
  EXPECT_EQ(s.ReadLine(static_cast<FILE*>(nullptr)), -1);
  EXPECT_EQ(s, "");
}

TEST(LineReaders, LongLine) {
  std::string line(100000, 'q');
  ByteChannel channel(line + "\nz");
  AString s;
  EXPECT_EQ(s.ReadLine(channel), 100000);
  EXPECT_EQ(s.nLength, 100000);
  EXPECT_EQ(s.ReadLine(channel), 1);
}

TEST(LineReaders, ReadString) {
  const std::string bytes("a\r\nb\0c", 6);
  ByteChannel channel(bytes);
  EXPECT_EQ(ReadAll([&](AString& s) { return s.ReadString(channel); }),
            (std::vector<Line>{{4, "a\r\nb"}, {1, "c"}, {-1, ""}}));
  FILE* pFile = FileWith(bytes);
  ASSERT_NE(pFile, nullptr);
  EXPECT_EQ(ReadAll([&](AString& s) { return s.ReadString(pFile); }),
            (std::vector<Line>{{3, "a\nb"}, {1, "c"}, {-1, ""}}));
  fclose(pFile);

  ByteChannel empty(std::string("\0", 1));
  AString s;
  EXPECT_EQ(s.ReadString(empty), 0);
  EXPECT_EQ(s.ReadString(empty), -1);
}

TEST(LineReaders, ReadBlock) {
  FILE* pFile = FileWith("blk {\n  a = 1\n\n\tsub { x }\nb \n}\nafter\n");
  ASSERT_NE(pFile, nullptr);
  AString block("kept\n"); // the string is not cleared
  EXPECT_EQ(block.ReadBlock(pFile, nullptr), 4);
  EXPECT_EQ(block, "kept\nblk {\na = 1\nsub { x }\nb\n");
  AString next;
  EXPECT_EQ(next.ReadLine(pFile), 5);
  EXPECT_EQ(next, "after");
  fclose(pFile);

  struct Case {
    const char* pszWhat;
    const char* pszFirst; // null: read from the file
    const char* pszFile;
    int nWant;
    const char* pszWant;
  } const aCases[] = {
      {"given first line", "outer {", "x\n}\ny\n", 2, "outer {\nx\n"},
      {"block on one line", nullptr, "a{b}\nz\n", 0, ""},
      {"nested closers", nullptr, "{\n{\n}\n}\nq\n", 3, "{\n{\n}\n"},
      {"ends with the file", nullptr, "{\na\n", 2, "{\na\n"},
      {"empty file", nullptr, "", 0, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    FILE* pCaseFile = FileWith(c.pszFile);
    ASSERT_NE(pCaseFile, nullptr);
    AString first(c.pszFirst);
    AString s;
    EXPECT_EQ(s.ReadBlock(pCaseFile, c.pszFirst != nullptr ? &first : nullptr), c.nWant);
    EXPECT_EQ(s, c.pszWant);
    fclose(pCaseFile);
  }
}

TEST(Paths, FileAndDirectoryName) {
  struct Case {
    const char* pszPath;
    const char* pszFile;
    const char* pszDirectory;
  } const aCases[] = {
      {"C:\\dir\\file.txt", "file.txt", "C:\\dir"},
      {"/usr/lib/x.so", "x.so", "/usr/lib"},
      {"a/b/", "", "a/b"},
      {"C:", "", "C:"},
      {"C:x", "x", "C:"},
      {"C:\\x", "x", "C:"},
      {"C:\\", "", "C:"},
      {"x", "x", ""},
      {"file", "file", ""},
      {"", "", ""},
      {"/", "/", "/"},
      {"a/", "", "a"},
      {"/tmp", "tmp", "/"}, // a single component under the root
      {"\\tmp", "tmp", "\\"},
      {"dir\\sub/name", "name", "dir\\sub"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(AString(c.pszPath).FileName(), c.pszFile);
    EXPECT_EQ(AString(c.pszPath).DirectoryName(), c.pszDirectory);
  }
}

TEST(Paths, Extensions) {
  struct Case {
    const char* pszPath;
    const char* pszStripped;
    const char* pszExtension;
  } const aCases[] = {
      {"a.b.c", "a.b", "c"},
      {"file.txt", "file", "txt"},
      {".hidden", ".hidden", ""},
      {"noext", "noext", ""},
      {"x.", "x", ""},
      {"dir.d/file", "dir.d/file", ""}, // only the last component counts
      {"dir.d\\file", "dir.d\\file", ""},
      {"/home/u/.profile", "/home/u/.profile", ""},
      {"/home/u.v/a.tar.gz", "/home/u.v/a.tar", "gz"},
      {"", "", ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(AString(c.pszPath).StripExtension(), c.pszStripped);
    EXPECT_EQ(AString(c.pszPath).Extension(), c.pszExtension);
  }
}

TEST(Paths, CatPath) {
  struct Case {
    const char* pszBase;
    const char* pszSecond;
    const char* pszThird;
    char cSeparator;
    const char* pszWant;
  } const aCases[] = {
      {"dir", "file", "", 0, "dir/file"},
      {"C:\\x", "y", "z", 0, "C:\\x\\y\\z"},
      {"", "file", "", 0, "file"},
      {"x", "//", "", 0, "x"},
      {"dir", "/file", "", 0, "dir/file"},
      {"dir/", "sub/", "f", 0, "dir/sub/f"},  // trailing separators of a piece stay
      {"dir/", "file", "", '\\', "dir/file"}, // an existing separator stays
      {"a", "b", "", '\\', "a\\b"},
      {"C:", "f", "", ':', "C:f"},
      {"/", "etc", "", 0, "/etc"},
      {"", "", "", 0, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszBase) + " + " + c.pszSecond + " + " + c.pszThird);
    EXPECT_EQ(CatPath(AString(c.pszBase), AString(c.pszSecond), AString(c.pszThird), c.cSeparator),
              c.pszWant);
  }
  EXPECT_EQ(CatPath(AString("a"), AString("b")), "a/b");
}
