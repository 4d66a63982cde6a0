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
  return StoreOf(Key).Get(AString(Key.pszKey), Default);
}

int64_t ReadSettingInt64(const SettingKey& Key) {
  return std::clamp(ReadSetting(Key).ToInt64(), Key.nMin, Key.nMax);
}

int32_t ReadSettingInt(const SettingKey& Key) {
  const int64_t n = ReadSetting(Key).ToInt();
  return static_cast<int32_t>(std::clamp(n, Key.nMin, Key.nMax));
}

bool ReadSettingFlag(const SettingKey& Key) {
  return ReadSettingInt(Key) != 0;
}

bool DefaultIsInRange(const SettingKey& Key) {
  const int64_t n = AString(Key.pszDefault).ToInt64();
  return Key.nMin <= n && n <= Key.nMax;
}
