#pragma once

// A writer of pretty JSON text into memory: two spaces per level, line ends
// U+000A only, one space after each colon, "[]" and "{}" for empty
// containers and nothing after the last closing bracket. Texts are written as
// they stand in UTF-8; only the quotation mark, the reverse solidus and the
// characters below U+0020 are escaped (\b \t \n \f \r, else \u00xx).

#include <string>
#include <string_view>
#include <vector>

namespace velmora::json {

class PrettyWriter {
 public:
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void begin_object() { open('{'); }
  void end_object() { close('}'); }

  // The key of the next member of the current object.
  void key(std::string_view name);
  void string(std::string_view text);
  void boolean(bool value);

  // Makes room for `bytes` of output at once.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  // Puts the separator, line end and indentation that the next value or key
  // needs at the current position.
  void begin_entry();

  std::string out_;
  // One entry per open container: whether anything has been written in it.
  std::vector<bool> has_entries_;
  bool after_key_ = false;
};

}  // namespace velmora::json
