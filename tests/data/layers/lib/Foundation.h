#pragma once
#include <vector>
#include "lib/Other.h"
#include <wx/string.h>
