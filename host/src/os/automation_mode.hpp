#pragma once

// Whether the program may be driven by a WebDriver client, and the one
// environment change that follows from it.
//
// Both read VELMORA_AUTOMATION from one function, as getenv reads it: an
// environment may hold a name twice, and the C library's getenv takes the
// first entry. A step that took another entry could keep the inspector
// variable for a program that then runs without automation.

namespace velmora::os {

// True only when the first VELMORA_AUTOMATION entry of `environment`, a
// null-terminated array of "NAME=value" entries, is exactly "1". A null
// array holds no entry.
bool automation_requested(const char* const* environment);

// The same for the process's environment.
bool automation_requested();

// WebKit opens a remote-inspector listener whenever WEBKIT_INSPECTOR_SERVER
// is set, which would let any local process drive the page. Removes it from
// `environment` unless automation_requested(environment).
//
// The program calls this from its very first step, before any other thread
// exists (another thread's getenv would race with the change) and so before
// the C library has adopted the environment: `environment` is the array that
// the loader passes to that step, which the library takes over as it is.
void close_inspector_unless_automation(char** environment);

}  // namespace velmora::os
