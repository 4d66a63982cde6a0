// Message catalogs for the tests: the entries of a .po file, catalogs written from entries, and
// translations whose printf conversions a translator got wrong.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using CatalogEntries = std::vector<std::pair<std::string, std::string>>;

// The message entries of a .po file (the header entry left out): msgid -> msgstr.
inline CatalogEntries ReadPoFile(const char* pszPath) {
  std::ifstream File(pszPath);
  CatalogEntries Entries;
  std::string sLine, sId, sStr;
  std::string* pTarget = nullptr;
  const auto Unquote = [](const std::string& s) {
    std::string sOut;
    const size_t nOpen = s.find('"');
    for (size_t i = nOpen + 1; i + 1 < s.size(); ++i) {
      if (s[i] != '\\') {
        sOut += s[i];
        continue;
      }
      ++i;
      sOut += s[i] == 'n' ? '\n' : s[i] == 't' ? '\t' : s[i];
    }
    return sOut;
  };
  const auto Flush = [&] {
    if (!sId.empty())
      Entries.emplace_back(sId, sStr);
    sId.clear();
    sStr.clear();
    pTarget = nullptr;
  };
  while (std::getline(File, sLine)) {
    if (sLine.rfind("msgid ", 0) == 0) {
      Flush();
      pTarget = &sId;
      *pTarget = Unquote(sLine);
    } else if (sLine.rfind("msgstr ", 0) == 0) {
      pTarget = &sStr;
      *pTarget = Unquote(sLine);
    } else if (!sLine.empty() && sLine[0] == '"' && pTarget) {
      *pTarget += Unquote(sLine);
    }
  }
  Flush();
  return Entries;
}

// Writes the entries as a little-endian message catalog in UTF-8, with the header entry a
// catalog compiler puts first and no hash table.
inline bool WriteCatalog(const std::string& sPath, CatalogEntries Entries) {
  Entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
  std::sort(Entries.begin(), Entries.end());
  const uint32_t nCount = static_cast<uint32_t>(Entries.size());
  const uint32_t nOriginals = 28;
  const uint32_t nTranslations = nOriginals + 8 * nCount;
  std::string sTables, sTexts;
  const auto Word = [](std::string& s, uint32_t n) {
    for (int i = 0; i < 4; i++)
      s += static_cast<char>((n >> (8 * i)) & 0xff);
  };
  const uint32_t nTextsAt = nTranslations + 8 * nCount;
  for (const bool bTranslation : {false, true}) {
    for (const auto& Entry : Entries) {
      const std::string& sText = bTranslation ? Entry.second : Entry.first;
      Word(sTables, static_cast<uint32_t>(sText.size()));
      Word(sTables, nTextsAt + static_cast<uint32_t>(sTexts.size()));
      sTexts += sText;
      sTexts += '\0';
    }
  }
  std::string sFile;
  for (const uint32_t n : {0x950412deu, 0u, nCount, nOriginals, nTranslations, 0u, 0u})
    Word(sFile, n);
  sFile += sTables + sTexts;
  std::ofstream Out(sPath, std::ios::binary);
  Out << sFile;
  return static_cast<bool>(Out);
}

// Where a printf conversion of a text stands: from its '%' to its conversion letter.
struct Conversion {
  size_t nAt;
  size_t nLength;
};

inline std::vector<Conversion> FindConversions(const std::string& sText) {
  std::vector<Conversion> Found;
  for (size_t i = 0; i + 1 < sText.size(); i++) {
    if (sText[i] != '%')
      continue;
    if (sText[i + 1] == '%') {
      i++;
      continue;
    }
    const size_t nEnd = sText.find_first_of("diouxXeEfFgGcsp", i + 1);
    if (nEnd == std::string::npos)
      break;
    Found.push_back({i, nEnd + 1 - i});
    i = nEnd;
  }
  return Found;
}

// The three slips a translator makes with a format text's conversions.
enum class ConversionSlip { OtherKind, OneMore, OneFewer };

// The translation with the slip made: every conversion read as another kind (a number as a
// text, a text as a number), a text conversion added at its end, or its last conversion left
// out.  A translation without conversions is given back as it is.
inline std::string WithSlip(const std::string& sTranslation, ConversionSlip Slip) {
  const std::vector<Conversion> Found = FindConversions(sTranslation);
  if (Found.empty())
    return sTranslation;
  std::string s = sTranslation;
  switch (Slip) {
  case ConversionSlip::OtherKind:
    for (auto It = Found.rbegin(); It != Found.rend(); ++It) {
      char& cLetter = s[It->nAt + It->nLength - 1];
      cLetter = cLetter == 's' ? 'u' : 's';
    }
    return s;
  case ConversionSlip::OneMore:
    return s + " %s";
  case ConversionSlip::OneFewer:
    return s.erase(Found.back().nAt, Found.back().nLength);
  }
  return s;
}
