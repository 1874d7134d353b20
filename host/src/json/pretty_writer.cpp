/*
 * Writes pretty JSON by calling begin_entry before every key and value. has_entries_ tracks each
 * open container, and after_key_ suppresses the separator before a member's value.
 */
#include "json/pretty_writer.hpp"

#include "json/quoted.hpp"

namespace velmora::json {
void PrettyWriter::begin_entry() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_entries_.empty()) return;  // the top-level value
  if (has_entries_.back()) out_.push_back(',');
  has_entries_.back() = true;
  out_.push_back('\n');
  out_.append(2 * has_entries_.size(), ' ');
}

void PrettyWriter::open(char bracket) {
  begin_entry();
  out_.push_back(bracket);
  has_entries_.push_back(false);
}

void PrettyWriter::close(char bracket) {
  const bool had_entries = has_entries_.back();
  has_entries_.pop_back();
  // For example, an object with one member a: true comes out as {, newline, two spaces, "a": true,
  // newline, }. With no entries the brackets close at once as {}.
  if (had_entries) {
    out_.push_back('\n');
    out_.append(2 * has_entries_.size(), ' ');
  }
  out_.push_back(bracket);
}

void PrettyWriter::key(std::string_view name) {
  begin_entry();
  append_quoted(out_, name);
  out_.append(": ");
  after_key_ = true;
}

void PrettyWriter::string(std::string_view text) {
  begin_entry();
  append_quoted(out_, text);
}

void PrettyWriter::boolean(bool value) {
  begin_entry();
  out_.append(value ? "true" : "false");
}

}  // namespace velmora::json
