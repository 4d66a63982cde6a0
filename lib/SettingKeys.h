#pragma once
// SettingKey: one setting as the layer that reads it declares it, in one row of that layer's
// settings table: the store it lives in, its key, the default text a missing key reads as, and
// the range a number read from it is held to.  Each layer keeps its rows together (its
// "...Settings.h"), reads and writes every key through the row and the functions below, and so
// spells each key in one place.  The readers never write; the writers leave the file format to
// SettingsFile.

#include <cstdint>
#include <limits>

#include "lib/strsup.h"

class SettingsFile;

enum class SettingStore { Global, User };

struct SettingKey {
  SettingStore store;
  const char* pszKey;
  const char* pszDefault;
  // A number read from the key is held to [nMin, nMax]; the widest range holds nothing.
  int64_t nMin{std::numeric_limits<int64_t>::min()};
  int64_t nMax{std::numeric_limits<int64_t>::max()};
};

// The store of the row: GetGlobalSettings or GetUserSettings.
SettingsFile& StoreOf(const SettingKey& Key);

// The value of the key, or the row's default when the key is missing.
AString ReadSetting(const SettingKey& Key);
// The same with a default the caller works out (the row's then says what it usually is).
AString ReadSetting(const SettingKey& Key, const AString& Default);
// Its number (AString::ToInt64, AString::ToInt: the narrower keeps the low bits), held to the
// row's range.
int64_t ReadSettingInt64(const SettingKey& Key);
int32_t ReadSettingInt(const SettingKey& Key);
// Its number (AString::ToInt) is not 0.
bool ReadSettingFlag(const SettingKey& Key);
// Writes Value under the row's key in the row's store; the store writes itself later
// (SettingsFile::Set).  Numbers are written in decimal, flags as "1" or "0".
void WriteSetting(const SettingKey& Key, const AString& Value);
void WriteSettingInt(const SettingKey& Key, int64_t nValue);
void WriteSettingFlag(const SettingKey& Key, bool bValue);
// Whether the row's default reads as a number inside its range.
bool DefaultIsInRange(const SettingKey& Key);
