#pragma once

// The command channel between the page and the host: the per-run key, the
// document scripts, the handling of one message and the answer scripts.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_call.hpp"
#include "app/window.hpp"
#include "base/result.hpp"

namespace velmora::app {

// The name under which the platform registers the webview's script message
// handler; the transport script posts to window.webkit.messageHandlers.<name>.
inline constexpr std::string_view message_handler_name = "ipc";

struct Channel {
  std::string invoke_key;  // the per-run key, Z85 text
  std::string origin;      // the private origin's text, without a trailing "/"
  std::function<void(CommandCall)> handler;  // normally dispatch_command
  std::ostream* diagnostics = nullptr;       // the standard error stream
};

// The per-run key: 16 random bytes from the kernel, Z85-encoded.
Result<std::string> make_invoke_key();

// The document scripts in the order the webview must run them at the start
// of every document, with the key and the window label put in.
std::vector<std::string> document_scripts(std::string_view invoke_key,
                                          std::string_view window_label);

// Handles one text message that `window`'s page posted.
void handle_command_message(const Channel& channel, Window& window, std::string_view text);

// Runs `script` in the window's top-level document: at once on the main
// thread, otherwise posted to the main thread's event loop.
void evaluate_script(Window& window, std::string script);

}  // namespace velmora::app
