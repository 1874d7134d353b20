/*
 * Builds and reads the hand-over frame: the magic, then a four-byte big-endian length, then the
 * argument. The decoder gathers the header first, checking the magic byte by byte as it arrives,
 * and only then decodes the length. It accepts exactly that many argument bytes and checks them as
 * UTF-8 once all have come. Its status moves once from need_more to complete or malformed and
 * never goes back.
 */
#include "app/handover/handover_message.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace velmora::app {

std::string encode_handover(std::string_view argument) {
  // The cast is exact only because the argument may not exceed handover_argument_limit.
  const auto length = static_cast<std::uint32_t>(argument.size());
  std::string message;
  message.reserve(handover_header_size + argument.size());
  message += handover_magic;
  // Most significant byte first: a length of 300 becomes the bytes 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) {
    message += static_cast<char>((length >> shift) & 0xff);
  }
  message += argument;
  return message;
}

HandoverDecoder::Status HandoverDecoder::feed(std::string_view bytes) {
  if (status_ != Status::need_more) {
    // Once the stream is finished, an empty piece changes nothing, but any further byte makes it
    // malformed.
    if (!bytes.empty()) status_ = Status::malformed;
    return status_;
  }
  if (header_.size() < handover_header_size) {
    // Only as many bytes as the header still lacks are taken here; the rest of the piece goes on
    // to the argument.
    const std::size_t taken = std::min(handover_header_size - header_.size(), bytes.size());
    header_ += bytes.substr(0, taken);
    bytes.remove_prefix(taken);
    // The magic is checked as it arrives, so a stranger is refused at once.
    const std::size_t magic_seen = std::min(header_.size(), handover_magic.size());
    if (header_.compare(0, magic_seen, handover_magic.substr(0, magic_seen)) != 0) {
      return status_ = Status::malformed;
    }
    // The header is still incomplete, so its magic is only partly checked and no length is read
    // yet.
    if (header_.size() < handover_header_size) return status_;
    length_ = 0;
    // Bytes 4 to 7 of the header build the length, shifting left by eight for each byte.
    for (std::size_t i = handover_magic.size(); i < handover_header_size; ++i) {
      length_ = (length_ << 8) | static_cast<unsigned char>(header_[i]);
    }
    if (length_ > handover_argument_limit) return status_ = Status::malformed;
    argument_.reserve(length_);
  }
  // A piece that runs past the declared end, even by one byte, makes the stream malformed.
  if (bytes.size() > length_ - argument_.size()) return status_ = Status::malformed;
  argument_ += bytes;
  // The command line takes only UTF-8, and a hand-over takes no more.
  if (argument_.size() == length_) {
    // UTF-8 is checked only once the whole argument has arrived, because a piece may split a
    // character.
    status_ = is_valid_utf8(argument_) ? Status::complete : Status::malformed;
  }
  return status_;
}

}  // namespace velmora::app
