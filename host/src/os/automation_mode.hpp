#pragma once

// Whether the program may be driven by a WebDriver client, and the one
// environment change that follows from it.

namespace velmora::os {

// True only when VELMORA_AUTOMATION is exactly "1".
bool automation_requested();

// WebKit opens a remote-inspector listener whenever WEBKIT_INSPECTOR_SERVER
// is set, which would let any local process drive the page. Removes it from
// `environment` unless VELMORA_AUTOMATION is exactly "1" there.
//
// The program calls this from its very first step, before any other thread
// exists (another thread's getenv would race with the change) and so before
// the C library has adopted the environment: `environment` is the array that
// the loader passes to that step, which the library takes over as it is.
void close_inspector_unless_automation(char** environment);

}  // namespace velmora::os
