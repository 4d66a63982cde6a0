#include "Control.h"
#include "../comms/Engine.h"
#include "../app/WirelessUnit.h"
#include <wx/dc.h>
