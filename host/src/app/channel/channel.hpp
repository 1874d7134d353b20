#pragma once

// The host's end of the command channel: what it needs to know to take a
// message, and the handling of one message that a page posted.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/channel/command_call.hpp"
#include "app/window/window.hpp"

namespace velmora::app {

// The name under which the shell registers the webview's script message
// handler; the transport script posts to window.webkit.messageHandlers.<name>.
inline constexpr std::string_view message_handler_name = "ipc";

struct Channel {
  std::string invoke_key;                    // the per-run key, Z85 text
  std::string origin;                        // the private origin's text, without a trailing "/"
  std::function<void(CommandCall)> handler;  // normally dispatch_command
  std::ostream* diagnostics = nullptr;       // the standard error stream
};

// Handles one text message that `window`'s page posted.
void handle_command_message(const Channel& channel, Window& window, std::string_view text);

}  // namespace velmora::app
