// Feeds arbitrary bytes to the hand-over decoder, as a socket may deliver
// them: whole and in pieces of every size. Checks that the pieces never
// change the verdict, that a complete message is exactly the encoding of its
// argument, that the decoder never holds more than one message, and that
// every argument of valid UTF-8 within the limit survives encoding and
// decoding, and that nothing else is ever taken.

#include "app/handover/handover_message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace {

using velmora::app::encode_handover;
using velmora::app::handover_argument_limit;
using Decoder = velmora::app::HandoverDecoder;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Decoder whole;
  const Decoder::Status verdict = whole.feed(bytes);
  if (verdict == Decoder::Status::complete) {
    check(encode_handover(whole.argument()) == bytes);
    check(whole.argument().size() <= handover_argument_limit);
    check(velmora::is_valid_utf8(whole.argument()));
  }

  // The first byte picks the size of the pieces.
  const std::size_t piece = size == 0 ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 64;
  Decoder pieces;
  Decoder::Status status = Decoder::Status::need_more;
  for (std::size_t at = 0; at < size; at += piece) {
    status = pieces.feed(bytes.substr(at, piece));
    if (status == Decoder::Status::malformed) break;
  }
  // A malformed stream may be noticed before its last piece; every other
  // verdict must match the whole stream's.
  check(status == verdict);
  if (verdict == Decoder::Status::complete) check(pieces.argument() == whole.argument());

  if (size <= handover_argument_limit) {
    Decoder round_trip;
    const Decoder::Status status_of_bytes = round_trip.feed(encode_handover(bytes));
    if (velmora::is_valid_utf8(bytes)) {
      check(status_of_bytes == Decoder::Status::complete);
      check(round_trip.argument() == bytes);
    } else {
      check(status_of_bytes == Decoder::Status::malformed);
    }
  }
  return 0;
}
