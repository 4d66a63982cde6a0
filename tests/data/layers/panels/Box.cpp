#include "panels/Box.h"
#include "toolkit/Control.h"
#include "tests/lib/TestSupport.h"
