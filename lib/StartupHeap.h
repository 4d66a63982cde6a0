#pragma once
// How the program's heaps are set up for its start-up.

// Start-up allocates some tens of megabytes at once: the decoded images, their bitmaps and
// the window's paint buffers.  Where a page fault is dear, as on a virtual machine, faulting
// that in one 4 KB page at a time is a good part of the time to the first painted window.
// This asks the C library to keep the GUI thread's allocations, large ones included, in one
// heap grown in a single large step, and asks the kernel to back that heap with huge pages
// where it offers them.  It changes nothing but where memory comes from, and is a no-op
// under other allocators (the address sanitizer's).  Call it first thing; calling it again does
// no harm.
void PrepareHeapForStartup();

// Ends the start-up tuning once the first frame is painted: the huge-page advice of the heaps
// is withdrawn, what was held is freed, the C library's thresholds go back to its defaults and
// the free memory at the top and inside the heaps goes back to the system.  Without it the
// grown heap would stay resident for the life of the process.  A no-op before
// PrepareHeapForStartup and under other allocators; calling it again does no harm.
void ReleaseStartupHeap();

// The same for a worker thread of the start-up, for as long as the object lives.  A worker
// thread allocates from a heap of its own, whose first pages the C library has touched
// already.  This advises the rest of that heap for huge pages and holds what is left of its
// first huge page, so that the thread's large blocks (a decoded picture and its rows) fault in
// a few huge pages instead of some hundreds of small ones.  Best effort: a block that fits a
// space freed earlier in that heap still takes it.
//
// It does nothing before PrepareHeapForStartup, without which the C library maps large
// blocks on their own, nor after ReleaseStartupHeap, nor under other allocators.  The object
// belongs to the thread that made it; its destructor gives the held part back, and sees to it
// that the free top of the thread's heap goes back to the system once the tuning ends.
class StartupThreadHeap {
public:
  StartupThreadHeap();
  ~StartupThreadHeap();
  StartupThreadHeap(const StartupThreadHeap&) = delete;
  StartupThreadHeap& operator=(const StartupThreadHeap&) = delete;

private:
  void* pHeld{nullptr};
  // Whether this thread's heap was advised, and so is to be cut back when the tuning ends.
  bool bTuned{false};
};
