#include "app/channel.hpp"

#include <ostream>
#include <utility>

#include "app/answer_script.hpp"
#include "app/command_message.hpp"
#include "app/evaluate_script.hpp"
#include "app/url_origin.hpp"
#include "json/quoted.hpp"

namespace velmora::app {
namespace {

// The name of a plugin command: every "plugin:" removed, then the text
// before the first "|".
std::string plugin_name(std::string_view cmd) {
  constexpr std::string_view marker = "plugin:";
  std::string name;
  for (std::size_t pos = 0; pos < cmd.size();) {
    if (cmd.substr(pos, marker.size()) == marker) {
      pos += marker.size();
    } else {
      name += cmd[pos++];
    }
  }
  return name.substr(0, name.find('|'));
}

void refuse(Window& window, const CommandMessage& message, std::string text) {
  send_answer(window, CommandOutcome{false, std::move(text)}, message.callback, message.error);
}

}  // namespace

void handle_command_message(const Channel& channel, Window& window, std::string_view text) {
  Result<CommandMessage> parsed = parse_command_message(text);
  if (!parsed) {
    evaluate_script(window,
                    "console.error(" + json::quoted_lossy("JSON error: " + parsed.error()) + ")");
    return;
  }
  CommandMessage& message = parsed.value();

  // A message without the right key may come from a frame or a foreign
  // script: it is dropped unanswered. The line never repeats the expected
  // key, so that the standard error stream does not hand out the secret.
  if (!message.invoke_key) {
    if (channel.diagnostics) {
      *channel.diagnostics << "dropped a command message without the __HOST_INVOKE_KEY__ field\n";
    }
    return;
  }
  if (*message.invoke_key != channel.invoke_key) {
    if (channel.diagnostics) {
      *channel.diagnostics << "dropped a command message whose __HOST_INVOKE_KEY__ field is not "
                              "this run's key; received "
                           << json::quoted_lossy(*message.invoke_key) << "\n";
    }
    return;
  }

  const std::string document_url = window.document_url();
  const bool private_origin = url_origin(document_url) == channel.origin;

  if (message.cmd == "__initialized") {
    // The page-load notice of every document. The application registers no
    // page-load hooks, so a notice with a text `url` has nothing to run.
    return;
  }

  if (!private_origin) {
    refuse(window, message,
           "no access is defined for window `" + window.label() + "` showing `" + document_url +
               "`: only the application's own pages may call the host");
    return;
  }

  if (message.host_module) {
    refuse(window, message,
           "the built-in page module `" + *message.host_module + "` is not available");
    return;
  }

  if (message.cmd.starts_with("plugin:")) {
    refuse(window, message, "plugin " + plugin_name(message.cmd) + " not found");
    return;
  }

  CommandCall call;
  call.name = std::move(message.cmd);
  call.arguments = std::move(message.arguments);
  call.answer = [&window, callback = message.callback, error = message.error](
                    CommandOutcome outcome) { send_answer(window, outcome, callback, error); };
  channel.handler(std::move(call));
}

}  // namespace velmora::app
