#pragma once

// The signals that ask the program to quit (SIGINT, SIGTERM and SIGHUP, the
// last sent when the terminal closes). Their default action would end the
// process at once, with no shutdown, so they are blocked from the first
// moment of start-up until the event loop's handlers are in place.

#include <span>

namespace velmora::os {

// The quit signals' numbers.
std::span<const int> quit_signals();

// Blocks the quit signals in the calling thread, so that one that arrives
// stays pending instead of killing the process. Call before any other thread
// exists, which means before the shared libraries' initialisers: threads
// inherit the mask.
void block_quit_signals();

// Unblocks them again. Call once their handlers are installed and before any
// child process is started, since a child inherits the blocked mask.
void unblock_quit_signals();

// Whether a quit signal is pending, which only happens while they are blocked.
bool quit_signal_pending();

}  // namespace velmora::os
