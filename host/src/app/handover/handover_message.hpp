#pragma once

// The message by which a later start hands its argument to the program that
// already runs on the same profile folder, and the one-byte answer that says
// the argument was taken:
//
//   4 bytes   "VZB" and the form's version, 1
//   4 bytes   the argument's length, big-endian, at most handover_argument_limit
//   n bytes   the argument, valid UTF-8 as on the command line
//
// The running program reads it from a socket in whatever pieces arrive, so
// the decoder takes bytes incrementally and never holds more than one
// message's worth.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::app {

inline constexpr std::string_view handover_magic{"VZB\x01", 4};
inline constexpr std::size_t handover_header_size = 8;
// Linux passes no single argument longer than this (MAX_ARG_STRLEN).
inline constexpr std::size_t handover_argument_limit = 128 * 1024;
// The running program's answer once it has taken the argument.
inline constexpr char handover_acknowledgement = '\x06';

// The message for `argument`, which must not be longer than the limit.
std::string encode_handover(std::string_view argument);

class HandoverDecoder {
 public:
  enum class Status { need_more, complete, malformed };

  // Takes the next bytes of the stream. A wrong header, a length over the
  // limit, an argument that is not valid UTF-8 or any byte after the
  // message's end makes the stream malformed, and it stays so.
  Status feed(std::string_view bytes);
  Status status() const { return status_; }
  // The argument, once complete.
  const std::string& argument() const { return argument_; }

 private:
  std::string header_;
  std::uint32_t length_ = 0;
  std::string argument_;
  Status status_ = Status::need_more;
};

}  // namespace velmora::app
