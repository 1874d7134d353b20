/*
 * Parses the page's posted command text in one pass over a streaming JSON reader. Five named
 * fields go into CommandMessage, and every other key goes, in order, into the arguments object.
 * The reader raises each fault as json::ParseError, and parse_command_message turns the first one
 * into an Error, so a message either parses whole or yields no CommandMessage.
 */
#include "app/channel/command_message.hpp"

#include "json/object_builder.hpp"
#include "json/reader.hpp"

namespace velmora::app {
namespace {

using json::Reader;

// A value starting with 'n' is read as null; any other value is read as a string.
std::optional<std::string> read_optional_string(Reader& reader) {
  if (reader.peek() == 'n') {
    reader.read_null();
    return std::nullopt;
  }
  return reader.read_string();
}

// Marks a named key as seen, failing when it was seen before.
void mark_seen(Reader& reader, bool& seen, std::string_view key) {
  if (seen) reader.fail("duplicate field `" + std::string(key) + "`");
  seen = true;
}

CommandMessage read_command_message(Reader& reader) {
  const char first = reader.peek();
  // Only the first character of the top-level value is checked here, so an array or a scalar is
  // reported as the wrong type before begin_object runs.
  if (first != '{' && first != '\0') reader.fail_value_type("a map");
  reader.begin_object();

  CommandMessage message;
  json::ObjectBuilder arguments;
  bool has_cmd = false, has_callback = false, has_error = false, has_key = false,
       has_module = false;
  for (bool first_member = true; reader.next_member(first_member); first_member = false) {
    std::string key = reader.read_key();
    if (key == "cmd") {
      mark_seen(reader, has_cmd, key);
      message.cmd = reader.read_string();
    } else if (key == "callback") {
      mark_seen(reader, has_callback, key);
      message.callback = reader.read_u64("u64");
    } else if (key == "error") {
      mark_seen(reader, has_error, key);
      message.error = reader.read_u64("u64");
    } else if (key == "__HOST_INVOKE_KEY__") {
      mark_seen(reader, has_key, key);
      message.invoke_key = read_optional_string(reader);
    } else if (key == "__hostModule") {
      mark_seen(reader, has_module, key);
      message.host_module = read_optional_string(reader);
    } else {
      // Arguments sit one level below the message object.
      arguments.add(std::move(key), reader.read_value(2));
    }
  }

  // These checks run after the loop, so the required fields may appear anywhere among the
  // arguments.
  if (!has_cmd) reader.fail("missing field `cmd`");
  if (!has_callback) reader.fail("missing field `callback`");
  if (!has_error) reader.fail("missing field `error`");
  reader.expect_end();
  message.arguments = arguments.take();
  return message;
}

}  // namespace

Result<CommandMessage> parse_command_message(std::string_view text) {
  Reader reader(text);
  try {
    return read_command_message(reader);
  } catch (const json::ParseError& failure) {
    return Error{failure.what()};
  }
}

}  // namespace velmora::app
