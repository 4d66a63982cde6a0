#pragma once
// How the program's heap is set up for its start-up.

// Start-up allocates some tens of megabytes at once: the decoded images, their bitmaps and
// the window's paint buffers.  Where a page fault is dear, as on a virtual machine, faulting
// that in one 4 KB page at a time is a good part of the time to the first painted window.
// This asks the C library to keep the GUI thread's allocations, large ones included, in one
// heap grown in a single large step, and asks the kernel to back that heap with huge pages
// where it offers them.  It changes nothing but where memory comes from, and is a no-op
// under other allocators (the address sanitizer's).  Call it first thing; calling it again does
// no harm.
void PrepareHeapForStartup();
