// Placeholder bodies of the main window's operations that have not been written yet, so that
// the program links and runs.  Each area moves its bodies out of here into its own file.

#include <wx/dcclient.h>

#include "app/WirelessMonitor.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "toolkit/Translation.h"


}

}
