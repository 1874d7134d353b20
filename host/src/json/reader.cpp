/*
 * Reads JSON from a string_view by advancing one shared cursor, pos_; each method starts at pos_
 * and leaves it after what it consumed. read_value builds values recursively under a depth limit,
 * while skip_value checks syntax iteratively and builds nothing. The public walking methods let
 * callers take objects and arrays entry by entry. Numbers stay exact when they fit 64 bits, and
 * every fault ends in fail, which derives line and column by rescanning the text up to the cursor.
 */
#include "json/reader.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "base/utf8.hpp"
#include "json/object_builder.hpp"
#include "json/value_description.hpp"

namespace velmora::json {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a byte that is not a hexadecimal digit; read_hex4 turns it into "invalid escape".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character that a backslash and `e` stand for, or 0 when `e` is not
// one of the single-character escapes.
char simple_escape(char e) {
  switch (e) {
    case '"':
    case '\\':
    case '/':
      return e;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

// Encodes a code point up to U+10FFFF; for example U+00E9 gives 0xC3 0xA9 (0xC0 | 3, then 0x80 |
// 0x29).
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads the whole of `token` as an integer of the type of `value`; false
// when it does not fit or holds more than digits and a sign.
template <class Integer>
bool parse_whole(std::string_view token, Integer& value) {
  const char* last = token.data() + token.size();
  // from_chars takes no plus sign, and for unsigned types no minus; ptr == last rejects any
  // leftover bytes.
  auto [ptr, ec] = std::from_chars(token.data(), last, value);
  return ec == std::errc() && ptr == last;
}

// The power of ten of the leading significant digit of a well-formed JSON
// number, saturated so that huge exponents cannot overflow.
long long decimal_exponent(std::string_view number) {
  // Worked example: "0.00123e2" skips the integer 0 and counts -3 over the fraction up to the 1,
  // then adds the exponent 2 to give -1, as 0.123 is 1.23 × 10^-1. "123e5" gives 2 + 5 = 7.
  std::size_t i = number[0] == '-' ? 1 : 0;
  long long magnitude = 0;
  bool seen_digit = false;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (seen_digit || number[i] != '0') {
      if (seen_digit) ++magnitude;
      seen_digit = true;
    }
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (!seen_digit) {
        --magnitude;
        seen_digit = number[i] != '0';
      }
    }
  }
  long long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    for (; i < number.size(); ++i) {
      // Capped at 2^40 so repeated multiplication cannot overflow; the cap still far exceeds any
      // power a double can reach.
      exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1LL << 40);
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent;
}

// A number as a JSON value of the same kind.
nlohmann::ordered_json number_value(const Reader::Number& number) {
  switch (number.kind) {
    case Reader::Number::Kind::unsigned_integer:
      return number.unsigned_value;
    case Reader::Number::Kind::signed_integer:
      return number.signed_value;
    case Reader::Number::Kind::floating:
      break;
  }
  return number.float_value;
}

}  // namespace

ParseError::ParseError(const std::string& what, std::size_t line, std::size_t column)
    : std::runtime_error(what + " at line " + std::to_string(line) + " column " +
                         std::to_string(column)) {}

void Reader::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

char Reader::peek() {
  skip_ws();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

// Lines are counted by rescanning from the start, which costs linear time but only on failure. The
// column is the number of bytes of the current line already consumed.
void Reader::fail(std::string what) const {
  const std::size_t end = std::min(pos_, text_.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  throw ParseError(what, line, end - line_start);
}

void Reader::fail_at_next(std::string what) {
  // Consuming the offending byte makes the column include it, as the message format requires; at
  // the end of the text nothing is consumed.
  if (pos_ < text_.size()) ++pos_;
  fail(std::move(what));
}

void Reader::expect(char c, std::string_view eof_context) {
  skip_ws();
  if (pos_ >= text_.size()) fail(std::string(eof_context));
  if (text_[pos_] != c) fail_at_next(std::string("expected `") + c + "`");
  ++pos_;
}

std::string Reader::read_string() {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  // A value of another kind is named in the message, for example invalid type: integer `7`,
  // expected a string.
  if (text_[pos_] != '"') fail_value_type("a string");
  ++pos_;
  return read_string_body(false, true);
}

// Only read_string and describe_next build; skip_value and dropped keys call this with build false
// and lone surrogates allowed.
std::string Reader::read_string_body(bool allow_lone_surrogates, bool build) {
  std::string out;
  for (;;) {
    // Copy the run of bytes that need no attention in one go.
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[pos_]);
      // Stops at the closing quote, a backslash, a control byte or the start of a multibyte
      // sequence.
      if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
      ++pos_;
    }
    if (build) out.append(text_.data() + start, pos_ - start);
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    const auto b = static_cast<unsigned char>(text_[pos_]);
    if (b == '"') {
      ++pos_;
      return out;
    }
    if (b >= 0x80) {
      // A non-ASCII sequence must decode as valid UTF-8 and is then copied as its raw bytes, not
      // re-encoded.
      const Utf8Char decoded = decode_utf8(text_, pos_);
      if (!decoded.valid) fail_at_next("invalid unicode code point");
      if (build) out.append(text_.data() + pos_, decoded.length);
      pos_ += decoded.length;
      continue;
    }
    // Raw bytes below 0x20 may not stand inside a JSON string; they must be escaped.
    if (b < 0x20) fail_at_next("control character (\\u0000-\\u001F) found while parsing a string");
    ++pos_;  // the backslash
    read_escape(out, allow_lone_surrogates, build);
  }
}

void Reader::read_escape(std::string& out, bool allow_lone_surrogates, bool build) {
  if (pos_ >= text_.size()) fail("EOF while parsing a string");
  const char e = text_[pos_++];
  if (e == 'u') {
    read_unicode_escape(out, allow_lone_surrogates, build);
    return;
  }
  const char simple = simple_escape(e);
  // Any other letter after the backslash, such as x, is rejected.
  if (simple == 0) fail("invalid escape");
  if (build) out.push_back(simple);
}

void Reader::read_unicode_escape(std::string& out, bool allow_lone_surrogates, bool build) {
  std::uint32_t cp = read_hex4();
  // A trailing half with no leading half before it is allowed only when nothing is built, and is
  // then simply dropped.
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    if (!allow_lone_surrogates) fail("lone trailing surrogate in hex escape");
    return;
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    const bool escape_follows =
        pos_ + 1 < text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u';
    if (!escape_follows) {
      if (!allow_lone_surrogates) fail("lone leading surrogate in hex escape");
      return;
    }
    const std::size_t second = pos_;
    pos_ += 2;
    const std::uint32_t low = read_hex4();
    if (low < 0xDC00 || low > 0xDFFF) {
      if (!allow_lone_surrogates) fail("lone leading surrogate in hex escape");
      // The second escape stands on its own; read it again as such.
      pos_ = second;
      return;
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (build) append_utf8(out, cp);
}

std::uint32_t Reader::read_hex4() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    const int digit = hex_value(text_[pos_]);
    if (digit < 0) fail_at_next("invalid escape");
    ++pos_;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool Reader::read_bool() {
  skip_ws();
  // substr clamps at the end of the text, so a short tail such as "tru" fails to match and is
  // reported as "expected value".
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    return false;
  }
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  fail_value_type("a boolean");
}

void Reader::read_null() {
  skip_ws();
  if (text_.substr(pos_, 4) == "null") {
    pos_ += 4;
    return;
  }
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  fail_value_type("null");
}

std::uint64_t Reader::read_u64(std::string_view expected) {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  const std::size_t start = pos_;
  // Only a leading digit can start an acceptable value, so "-1" goes straight to the type error.
  if (is_digit(text_[pos_])) {
    // scan_number may throw its own error first, for example "number out of range" for 1e400.
    const Number number = scan_number();
    if (number.kind == Number::Kind::unsigned_integer) return number.unsigned_value;
  }
  // Back to the start of the value, so the message describes it and points at its first byte. 1.5
  // or 18446744073709551616 is reported as floating point.
  pos_ = start;
  fail_value_type(expected);
}

Reader::Number Reader::scan_number(bool syntax_only) {
  const std::size_t start = pos_;
  const bool integral = skip_number_token();
  // A dropped value's number is only checked for syntax, so 1e400 passes there.
  if (syntax_only) return Number{};
  return convert_number(text_.substr(start, pos_ - start), integral);
}

bool Reader::skip_number_token() {
  // Called only at '-' or a digit; a lone '-' reaches skip_digits and fails there.
  if (text_[pos_] == '-') ++pos_;
  // A leading 0 stands alone: in 012 the token ends after the 0, and the 12 is left for whatever
  // reads next to reject.
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
  } else {
    skip_digits();
  }
  bool integral = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    skip_digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    skip_digits();
  }
  return integral;
}

void Reader::skip_digits() {
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  if (!is_digit(text_[pos_])) fail_at_next("invalid number");
  while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
}

Reader::Number Reader::convert_number(std::string_view token, bool integral) const {
  const bool negative = token.front() == '-';
  Number number;
  // The widest exact type is tried first: 5 is unsigned, -5 signed, and an integer too large for
  // either falls through to a double.
  if (integral && !negative && parse_whole(token, number.unsigned_value)) {
    number.kind = Number::Kind::unsigned_integer;
    return number;
  }
  if (integral && negative && parse_whole(token, number.signed_value)) {
    number.kind = Number::Kind::signed_integer;
    return number;
  }
  const char* last = token.data() + token.size();
  auto [ptr, ec] = std::from_chars(token.data(), last, number.float_value);
  if ((ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != last) {
    fail("invalid number");
  }
  // For example, 1e400 has power 400 and fails, while -1e-400 has power -400 and becomes -0.0.
  if (ec == std::errc::result_out_of_range) {
    // Too small a number reads as zero; too large a one has no double.
    if (decimal_exponent(token) >= 0) fail("number out of range");
    // from_chars leaves the value unchanged on a range error, so the signed zero is set here.
    number.float_value = negative ? -0.0 : 0.0;
  }
  number.kind = Number::Kind::floating;
  return number;
}

std::string Reader::describe_next() {
  skip_ws();
  if (pos_ >= text_.size()) return {};
  const std::size_t start = pos_;
  const char c = text_[pos_];
  // Containers are named by their bracket alone; other values are read so
  // that the description can quote them.
  std::optional<nlohmann::ordered_json> next;
  // The string is read in full so it can be quoted; a malformed string raises its own error here
  // instead of a type message.
  if (c == '"') {
    ++pos_;
    next.emplace(read_string_body(false, true));
  } else if (c == '[') {
    next.emplace(nlohmann::ordered_json::array());
  } else if (c == '{') {
    next.emplace(nlohmann::ordered_json::object());
  } else if (text_.substr(pos_, 4) == "null") {
    next.emplace(nullptr);
  } else if (text_.substr(pos_, 4) == "true") {
    next.emplace(true);
  } else if (text_.substr(pos_, 5) == "false") {
    next.emplace(false);
  } else if (c == '-' || is_digit(c)) {
    next.emplace(number_value(scan_number()));
  }
  // Nothing is consumed, whatever was read, so the caller can still fail_at_next at the value's
  // first byte.
  pos_ = start;
  return next ? describe_value(*next) : std::string();
}

void Reader::fail_value_type(std::string_view expected) {
  const std::string found = describe_next();
  // fail_at_next from the value's start makes the column point at its first byte.
  if (found.empty()) fail_at_next("expected value");
  fail_at_next("invalid type: " + found + ", expected " + std::string(expected));
}

void Reader::skip_value() {
  // The closing brackets of the containers entered, on the heap, so that
  // nesting depth costs no call frames.
  std::vector<char> open;
  for (;;) {
    // A value starts here.
    skip_ws();
    if (pos_ >= text_.size()) fail("EOF while parsing a value");
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      ++pos_;
      const char close = c == '{' ? '}' : ']';
      // An empty container is consumed whole here and then counts as a complete value below.
      if (next_entry(true, close)) {
        open.push_back(close);
        if (close == '}') read_key_text(true);
        continue;
      }
    } else if (c == '"') {
      ++pos_;
      read_string_body(true, false);
    } else if (c == '-' || is_digit(c)) {
      scan_number(true);
    } else if (text_.substr(pos_, 4) == "true" || text_.substr(pos_, 4) == "null") {
      pos_ += 4;
    } else if (text_.substr(pos_, 5) == "false") {
      pos_ += 5;
    } else {
      fail_at_next("expected value");
    }
    // After a complete value: leave the containers that it ends, or go on
    // to the next entry of the innermost one.
    while (!open.empty() && !next_entry(false, open.back())) open.pop_back();
    if (open.empty()) return;
    if (open.back() == '}') read_key_text(true);
  }
}

nlohmann::ordered_json Reader::read_value(int depth) {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  const char c = text_[pos_];
  if (c == '{' || c == '[') {
    // depth 1 is the top value, so the 128th nested container fails, while scalars inside the
    // 127th, at level 128, are still read.
    if (depth >= max_depth) fail_at_next("recursion limit exceeded");
  }
  switch (c) {
    case '{': {
      begin_object();
      ObjectBuilder object;
      for (bool first = true; next_member(first); first = false) {
        // The key is read on its own line because the evaluation order of function arguments is
        // unspecified, and the key must be consumed before its value.
        std::string key = read_key();
        // A repeated key replaces the earlier value in its first position, through ObjectBuilder.
        object.add(std::move(key), read_value(depth + 1));
      }
      return object.take();
    }
    case '[': {
      begin_array();
      nlohmann::ordered_json array = nlohmann::ordered_json::array();
      for (bool first = true; next_element(first); first = false) {
        array.push_back(read_value(depth + 1));
      }
      return array;
    }
    case '"':
      return read_string();
    case 't':
    case 'f':
      return read_bool();
    case 'n':
      read_null();
      return nullptr;
    default:
      if (c == '-' || is_digit(c)) return number_value(scan_number());
      fail_at_next("expected value");
  }
}

void Reader::begin_object() { expect('{'); }

bool Reader::next_member(bool first) { return next_entry(first, '}'); }

std::string Reader::read_key() { return read_key_text(false); }

void Reader::begin_array() { expect('['); }

bool Reader::next_element(bool first) { return next_entry(first, ']'); }

bool Reader::next_entry(bool first, char close) {
  const bool object = close == '}';
  skip_ws();
  if (pos_ >= text_.size())
    fail(object ? "EOF while parsing an object" : "EOF while parsing a list");
  const char c = text_[pos_];
  // The closing bracket is accepted before the first entry too, which reads [] and {} as empty.
  if (c == close) {
    ++pos_;
    return false;
  }
  // Before the first entry no comma is taken; a stray one, as in [,1], is then rejected as
  // "expected value" by the read that follows.
  if (first) return true;
  if (c != ',') fail_at_next(object ? "expected `,` or `}`" : "expected `,` or `]`");
  ++pos_;
  skip_ws();
  // Example: [1,] fails here with "trailing comma", its column pointing at the bracket.
  if (pos_ < text_.size() && text_[pos_] == close) fail_at_next("trailing comma");
  return true;
}

std::string Reader::read_key_text(bool dropped) {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing an object");
  if (text_[pos_] != '"') fail_at_next("key must be a string");
  ++pos_;
  // A dropped key is only checked and comes back empty.
  std::string key = read_string_body(dropped, !dropped);
  expect(':', "EOF while parsing an object");
  return key;
}

void Reader::expect_end() {
  skip_ws();
  if (pos_ < text_.size()) fail_at_next("trailing characters");
}

}  // namespace velmora::json
