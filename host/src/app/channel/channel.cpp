#include "app/channel/channel.hpp"

#include <optional>
#include <ostream>
#include <utility>

#include "app/channel/answer_script.hpp"
#include "app/channel/command_message.hpp"
#include "app/channel/evaluate_script.hpp"
#include "app/channel/script_string.hpp"
#include "app/channel/url_origin.hpp"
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

// Whether the message carries this run's key. A message without the right
// key may come from a frame or a foreign script: it is dropped unanswered,
// with one line on the diagnostics stream. The line never repeats the
// expected key, so that the stream does not hand out the secret.
bool carries_run_key(const Channel& channel, const CommandMessage& message) {
  if (!message.invoke_key) {
    if (channel.diagnostics) {
      *channel.diagnostics << "dropped a command message without the __HOST_INVOKE_KEY__ field\n";
    }
    return false;
  }
  if (*message.invoke_key != channel.invoke_key) {
    if (channel.diagnostics) {
      *channel.diagnostics << "dropped a command message whose __HOST_INVOKE_KEY__ field is not "
                              "this run's key; received "
                           << json::quoted_lossy(*message.invoke_key) << "\n";
    }
    return false;
  }
  return true;
}

// Why a keyed message is not handed to the dispatcher: a document of
// another origin, a built-in page module or a plugin; nothing for a command
// call of the application's own pages.
std::optional<std::string> refusal(const Channel& channel, const Window& window,
                                   const CommandMessage& message) {
  const std::string document_url = window.document_url();
  if (url_origin(document_url) != channel.origin) {
    return "no access is defined for window `" + window.label() + "` showing `" + document_url +
           "`: only the application's own pages may call the host";
  }
  if (message.host_module) {
    return "the built-in page module `" + *message.host_module + "` is not available";
  }
  if (message.cmd.starts_with("plugin:")) {
    return "plugin " + plugin_name(message.cmd) + " not found";
  }
  return std::nullopt;
}

}  // namespace

void handle_command_message(const Channel& channel, Window& window, std::string_view text) {
  Result<CommandMessage> parsed = parse_command_message(text);
  if (!parsed) {
    evaluate_script(
        window, "console.error(" + script_string_literal("JSON error: " + parsed.error()) + ")");
    return;
  }
  CommandMessage& message = parsed.value();
  if (!carries_run_key(channel, message)) return;

  // The page-load notice of every document, whatever its origin. The
  // application registers no page-load hooks, so it has nothing to run.
  if (message.cmd == "__initialized") return;

  if (std::optional<std::string> refused = refusal(channel, window, message)) {
    send_answer(window, CommandOutcome{false, std::move(*refused)}, message.callback,
                message.error);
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
