#pragma once
// The main window's views.  The numbers are those of the "view" setting and of the script's
// "view" line; a view blend that is on its way between two views has settled on none of them
// (Blending).

enum class WindowView { Matrix = 0, Network = 1, Building = 2, Blending = 3 };
