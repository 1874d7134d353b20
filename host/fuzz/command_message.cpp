// Feeds arbitrary text to the command channel. Checks that nothing crashes,
// that every accepted call is answered exactly once, that a message without
// this run's key is never answered, and that a text that is no command
// message only writes its console line. Also holds the answer writer to the
// library's compact form for every argument value the reader accepts.

#include "app/channel/command_message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "../tests/fake_window.hpp"
#include "app/channel/channel.hpp"
#include "json/compact_writer.hpp"

namespace {

using velmora::app::CommandCall;
using velmora::app::CommandOutcome;

constexpr std::string_view key = "0123456789abcdefghij";

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  int handled = 0;
  std::ostringstream diagnostics;
  velmora::app::Channel channel;
  channel.invoke_key = std::string(key);
  channel.origin = "velmora://app.localhost";
  channel.diagnostics = &diagnostics;
  // Answers each call once, echoing its arguments, so that the answer writer
  // sees whatever the message carried.
  channel.handler = [&handled](CommandCall call) {
    ++handled;
    call.answer(CommandOutcome{call.name.size() % 2 == 0, call.arguments});
  };

  velmora::testing::FakeWindow window;
  // Half of the inputs come from a document of another origin.
  if (size % 2 == 1) window.url = "https://example.com/page";

  velmora::app::handle_command_message(channel, window, text);

  const auto parsed = velmora::app::parse_command_message(text);
  if (!parsed.ok()) {
    check(handled == 0);
    check(window.scripts.size() == 1);
    check(window.scripts[0].starts_with("console.error(\"JSON error: "));
    return 0;
  }
  // The fast writer of answers must write what the library writes.
  std::string compact;
  velmora::json::write_compact(parsed->arguments, compact);
  check(compact == parsed->arguments.dump());

  if (parsed->invoke_key != key) {
    check(handled == 0);
    check(window.scripts.empty());
    check(!diagnostics.str().empty());
    return 0;
  }
  check(handled <= 1);
  if (parsed->cmd == "__initialized") {
    check(handled == 0 && window.scripts.empty());
  } else {
    check(window.scripts.size() == 1);
    check(window.scripts[0].starts_with("\n    if (window[\"_"));
  }
  check(window.posted.empty());
  return 0;
}
