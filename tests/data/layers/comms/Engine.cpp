#include "comms/Engine.h"
#include "lib/Foundation.h"
#include "toolkit/Skin.h"
#include <panels/InfoBox.h>
// #include "app/WirelessUnit.h" is only a comment
