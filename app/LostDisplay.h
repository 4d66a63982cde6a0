#pragma once
// What the program does when its X display goes away under it (the server ended, the session
// closed): the toolkit can't go on, and its own handler would leave at once.  The program
// writes its settings first, so that what changed in the last seconds is kept, and ends with
// status 1.  A recording needs nothing: it is written line by line.

// Replaces the toolkit's handler of a lost display; call it once the toolkit has opened its
// display.  On a display other than X it does nothing.
void EndOnLostDisplay();
