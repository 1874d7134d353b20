#pragma once

// The signals that ask the program to quit: SIGINT, SIGTERM and SIGHUP (the
// last sent when the terminal closes). They stay blocked in every thread
// from the first moment of start-up to the end, and the event loop reads
// them from a signal descriptor.
//
// Blocked, not handled, because of WebKit's helper processes. They share the
// program's process group, so Ctrl+C, a closed terminal or a logout signals
// them too, and a helper that died of it would take the page's unsaved
// storage with it. A child inherits the signal mask through exec, but not a
// handler, and the spawn that WebKit uses resets these three signals to
// their default action even where they were ignored: the mask is the one
// thing that keeps a helper alive until the program has shut down. The
// helpers end by themselves once their connection to the program closes.

#include "base/result.hpp"
#include "os/unique_fd.hpp"

namespace velmora::os {

// Blocks the quit signals in the calling thread, so that one that arrives
// stays pending instead of killing the process. Call before any other thread
// exists, which means before the shared libraries' initialisers: threads
// inherit the mask.
void block_quit_signals();

// A descriptor that becomes readable when a quit signal is pending,
// close-on-exec and non-blocking. It takes only the quit signals that were
// not ignored when the program started: one ignored then (SIGHUP under nohup,
// SIGINT for a job that a non-interactive shell starts with &) stays ignored
// for the whole run. The error says why the system gave none.
Result<UniqueFd> open_quit_signal_descriptor();

// Takes every pending quit signal off `descriptor`; true when there was one.
bool take_quit_signals(const UniqueFd& descriptor);

// Whether a quit signal that was not ignored at start is pending.
bool quit_signal_pending();

}  // namespace velmora::os
