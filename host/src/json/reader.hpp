#pragma once

// A strict pull reader of JSON text. Callers walk the text token by token and
// decide at each value what they accept, so that format rules (duplicate
// keys, fixed field types, values that are only scanned) can be checked
// while reading instead of after building a whole document.
//
// Every reading method throws ParseError on the first fault; the parsers
// built on the reader catch it and hand it on as a value. Messages read
// "<what> at line L column C": L counts from 1, C is the number of bytes of
// that line up to and including the offending byte (0 at the very start).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::json {

class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& what, std::size_t line, std::size_t column);
};

class Reader {
 public:
  // Nesting at which read_value gives up, counting the value it is called on
  // as level `depth` (see read_value).
  static constexpr int max_depth = 128;

  // A number as written: an integer that fits 64 bits keeps its exact value,
  // anything else is read as a double.
  struct Number {
    enum class Kind { unsigned_integer, signed_integer, floating } kind = Kind::floating;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
  };

  explicit Reader(std::string_view text) : text_(text) {}

  // Skips whitespace (space, tab, line feed, carriage return) and returns the
  // next byte without consuming it, or '\0' at the end of the text.
  char peek();

  // Values. Each skips leading whitespace.
  std::string read_string();  // a JSON string; lone surrogate escapes fail
  bool read_bool();           // exactly true or false
  void read_null();           // exactly null
  // A number without fraction or exponent in 0 .. 2^64-1; "invalid type"
  // messages name `expected` for any other value.
  std::uint64_t read_u64(std::string_view expected);
  // Checks one value of any type for well-formed syntax without building
  // it; nesting is not limited and lone surrogate escapes pass.
  void skip_value();
  // Builds any value. `depth` is the nesting level of the value itself; a
  // value at level max_depth fails with "recursion limit exceeded".
  nlohmann::ordered_json read_value(int depth = 1);

  // Object and array walking. begin_* consume the opening bracket; next_*
  // return false once the closing bracket is consumed, and otherwise leave
  // the reader before the next member or element (a comma is consumed
  // between them; a comma before the closing bracket is "trailing comma").
  void begin_object();
  bool next_member(bool first);  // then read_key() and the value
  std::string read_key();        // the key and its colon
  void begin_array();
  bool next_element(bool first);

  // Only whitespace may remain.
  void expect_end();

  // A ParseError at the current position (after the last consumed byte).
  [[noreturn]] void fail(std::string what) const;
  // A ParseError that points at the next byte (the one not yet consumed).
  [[noreturn]] void fail_at_next(std::string what);

  // "invalid type: <found>, expected <expected>" for the value at the next
  // byte, or "expected value" when no value starts there.
  [[noreturn]] void fail_value_type(std::string_view expected);

 private:
  void skip_ws();
  // Skips whitespace, then consumes `c` or throws "expected `c`" (or the
  // EOF message `eof_context` when the text ends).
  void expect(char c, std::string_view eof_context = "EOF while parsing a value");
  // The rest of a string after its opening quote. Dropped values may hold
  // lone surrogate escapes; `build` false only checks the syntax.
  std::string read_string_body(bool allow_lone_surrogates, bool build);
  // The rest of an escape after its backslash, appended to `out`.
  void read_escape(std::string& out, bool allow_lone_surrogates, bool build);
  // The rest of a "\u" escape, with the second half of a surrogate pair.
  void read_unicode_escape(std::string& out, bool allow_lone_surrogates, bool build);
  std::uint32_t read_hex4();
  // Reads a number token; `syntax_only` skips converting it, so that a
  // dropped value may hold a number no double can represent.
  Number scan_number(bool syntax_only = false);
  // Consumes a number token; true when it has neither fraction nor exponent.
  bool skip_number_token();
  // One or more digits.
  void skip_digits();
  // The value of a well-formed number token that ends at the position.
  Number convert_number(std::string_view token, bool integral) const;
  // Between the entries of an object or array that `close` ends: consumes
  // the closing bracket (false) or the comma before the next entry (true);
  // before the first entry there is no comma to take.
  bool next_entry(bool first, char close);
  // A member's key and its colon. Keys inside dropped values are only
  // checked, and may hold lone surrogate escapes like their strings.
  std::string read_key_text(bool dropped);
  // Describes the value that starts at the next byte, for "invalid type"
  // messages: string "x", integer `7`, boolean `true`, null, sequence, map,
  // floating point `1.5`; empty when no value starts there. Consumes nothing.
  std::string describe_next();

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace velmora::json
