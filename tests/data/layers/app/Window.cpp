#include "app/Window.h"
#include "panels/Box.h"
#include "toolkit/Control.h"
#include "comms/Engine.h"
#include "lib/Foundation.h"
#include <wx/frame.h>
