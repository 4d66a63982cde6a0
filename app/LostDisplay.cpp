#include "app/LostDisplay.h"

#include <unistd.h>

#include "lib/SettingsFile.h"
#include "lib/misc.h"

// Last: its macros (None, Status, Bool) would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

// Nothing here may touch the display.
int WriteSettingsAndEnd(Display* /*pDisplay*/) {
  DebugPrint("The connection to the display was lost: ending\n");
  SaveSettingsNow();
  _exit(1);
}

} // namespace

void EndOnLostDisplay() {
  XSetIOErrorHandler(WriteSettingsAndEnd);
}
