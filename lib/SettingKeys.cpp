/*
 * Converts between the text in the settings stores and typed values, as each row describes. Reads
 * and writes all pass through the ReadSetting and WriteSetting overloads that call StoreOf.
 */
#include "lib/SettingKeys.h"

#include <algorithm>

#include "lib/SettingsFile.h"

SettingsFile& StoreOf(const SettingKey& Key) {
  return Key.store == SettingStore::Global ? GetGlobalSettings() : GetUserSettings();
}

AString ReadSetting(const SettingKey& Key) {
  return ReadSetting(Key, AString(Key.pszDefault));
}

AString ReadSetting(const SettingKey& Key, const AString& Default) {
  // Get may answer with Default itself; returning by value copies it before the caller's temporary
  // is gone.
  return StoreOf(Key).Get(AString(Key.pszKey), Default);
}

int64_t ReadSettingInt64(const SettingKey& Key) {
  return std::clamp(ReadSetting(Key).ToInt64(), Key.nMin, Key.nMax);
}

int32_t ReadSettingInt(const SettingKey& Key) {
  const int64_t n = ReadSetting(Key).ToInt();
  return static_cast<int32_t>(std::clamp(n, Key.nMin, Key.nMax));
}

// The range applies first: with nMin 1, a stored "0" reads as true.
bool ReadSettingFlag(const SettingKey& Key) {
  return ReadSettingInt(Key) != 0;
}

void WriteSetting(const SettingKey& Key, const AString& Value) {
  StoreOf(Key).Set(AString(Key.pszKey), Value);
}

// The range is not applied here, only on reading.
void WriteSettingInt(const SettingKey& Key, int64_t nValue) {
  WriteSetting(Key, AString::Formatify("%lld", static_cast<long long>(nValue)));
}

void WriteSettingFlag(const SettingKey& Key, bool bValue) {
  WriteSetting(Key, AString(bValue ? "1" : "0"));
}

bool DefaultIsInRange(const SettingKey& Key) {
  const int64_t n = AString(Key.pszDefault).ToInt64();
  return Key.nMin <= n && n <= Key.nMax;
}
