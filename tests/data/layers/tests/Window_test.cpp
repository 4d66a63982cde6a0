#include "app/Window.h"
#include "tests/lib/TestSupport.h"
