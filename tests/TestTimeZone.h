#pragma once
// The local time zone set for a while: TZ takes the given zone for the life of the object,
// and the old value (or its absence) comes back when it goes.

#include <stdlib.h>

#include <ctime>
#include <string>

class TestTimeZone {
public:
  explicit TestTimeZone(const char* pszZone) {
    const char* pszOld = getenv("TZ");
    bHadOld = pszOld != nullptr;
    if (bHadOld)
      sOld = pszOld;
    Set(pszZone);
  }
  ~TestTimeZone() {
    if (bHadOld)
      setenv("TZ", sOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TestTimeZone(const TestTimeZone&) = delete;
  TestTimeZone& operator=(const TestTimeZone&) = delete;

  void Set(const char* pszZone) {
    setenv("TZ", pszZone, 1);
    tzset();
  }

private:
  bool bHadOld{false};
  std::string sOld;
};
