#pragma once

// Whether the program may be driven by a WebDriver client, and the one
// environment change that follows from it.

namespace velmora::os {

// True only when VELMORA_AUTOMATION is exactly "1".
bool automation_requested();

// WebKit opens a remote-inspector listener whenever WEBKIT_INSPECTOR_SERVER
// is set, which would let any local process drive the page. Removes it from
// the process environment unless automation was requested. Must run before
// WebKit starts and before any other thread exists.
void close_inspector_unless_automation(bool automation);

}  // namespace velmora::os
