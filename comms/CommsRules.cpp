// Device rules: rules that change device modes from the devices' state.
//
// The tick and HandleStatus call ApplyDeviceRules while no broadcast runs.  Rules are not
// built yet: there are never any, so a pass never runs to its end and the countdown stays 0.

#include "comms/CommsEngine.h"

bool CommsEngine::ReadRulesFile(const AString& Name, bool bClearFirst) {
  (void)Name;
  if (bClearFirst)
    rules.DeleteAll();
  return false;
}

void CommsEngine::ApplyDeviceRules(bool bAllowBroadcast) {
  (void)bAllowBroadcast;
}
