/*
 * Tests the hand-over framing: encode_handover writes the magic, a four-byte length and the
 * argument. HandoverDecoder takes the stream in pieces of any size and answers need_more, complete
 * or malformed. The cases pin the byte form, the length limit and the UTF-8 check of the argument,
 * and show that a decoder that has finished or refused stays that way.
 */
#include "app/handover/handover_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::app {
namespace {

using Status = HandoverDecoder::Status;
using namespace std::string_literals;

// The magic followed by `length` in four bytes, most significant first: for 5 it ends in 00 00 00
// 05. No argument bytes follow.
std::string header(std::uint32_t length) {
  std::string bytes(handover_magic);
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((length >> shift) & 0xff);
  return bytes;
}

TEST(HandoverMessage, HasTheDocumentedForm) {
  EXPECT_EQ(encode_handover(""), "VZB\x01\0\0\0\0"s);
  EXPECT_EQ(encode_handover("ab"), "VZB\x01\0\0\0\x02"s + "ab");
  // 0x10203 bytes of x give the length field 00 01 02 03, which shows its byte order.
  EXPECT_EQ(encode_handover(std::string(0x10203, 'x')).substr(4, 4), "\0\x01\x02\x03"s);
}

TEST(HandoverMessage, EveryArgumentSurvivesAnySplitOfTheStream) {
  const std::vector<std::string> arguments = {
      "",
      "velmora-browser://oauth/callback?code=a'b\\c",
      "raw\0bytes\n\u00e9\U0001F600"s,
      std::string(handover_argument_limit, 'a'),
  };
  for (const std::string& argument : arguments) {
    const std::string message = encode_handover(argument);
    // Pieces of 1, 3 and 7 bytes, and the whole message at once; the last piece may be shorter.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, message.size()}) {
      HandoverDecoder decoder;
      Status status = Status::need_more;
      for (std::size_t at = 0; at < message.size(); at += piece) {
        // complete may come only with the final piece.
        EXPECT_EQ(status, Status::need_more) << "complete before the end, piece " << piece;
        status = decoder.feed(std::string_view(message).substr(at, piece));
      }
      ASSERT_EQ(status, Status::complete) << "piece " << piece;
      EXPECT_EQ(decoder.argument(), argument);
    }
  }
}

TEST(HandoverMessage, RefusesWhatIsNotOneMessage) {
  struct Case {
    const char* what;
    std::string bytes;
    Status expected;
  };
  // A length up to handover_argument_limit is accepted and waits for its bytes; one more is
  // refused at the header, before any argument bytes arrive.
  const std::vector<Case> cases = {
      {"nothing yet", "", Status::need_more},
      {"part of the magic", "VZ", Status::need_more},
      {"part of the length", header(5).substr(0, 6), Status::need_more},
      {"part of the argument", header(5) + "abc", Status::need_more},
      {"a stranger's first byte", "G", Status::malformed},
      {"an HTTP request", "GET / HTTP/1.1\r\n\r\n", Status::malformed},
      {"another version", "VZB\x02"s + header(0).substr(4), Status::malformed},
      {"a length over the limit", header(handover_argument_limit + 1), Status::malformed},
      {"the largest length", header(0xffffffff), Status::malformed},
      {"the limit itself", header(handover_argument_limit), Status::need_more},
      {"bytes after the message", encode_handover("ab") + "c", Status::malformed},
      {"a second message", encode_handover("") + encode_handover(""), Status::malformed},
      // The command line refuses such an argument; so does the hand-over.
      {"an argument that is not UTF-8", encode_handover("velmora-browser://\xff"),
       Status::malformed},
      {"a character cut short", encode_handover("\xc3"), Status::malformed},
  };
  for (const Case& c : cases) {
    HandoverDecoder decoder;
    EXPECT_EQ(decoder.feed(c.bytes), c.expected) << c.what;
  }
}

TEST(HandoverMessage, AMalformedOrCompleteStreamTakesNoMoreBytes) {
  HandoverDecoder complete;
  ASSERT_EQ(complete.feed(encode_handover("x")), Status::complete);
  // Once complete, an empty feed keeps that answer, but any further byte makes the stream
  // malformed.
  EXPECT_EQ(complete.feed(""), Status::complete);
  EXPECT_EQ(complete.feed("y"), Status::malformed);

  HandoverDecoder stranger;
  // A bad first byte refuses the stream for good, even when a valid message follows.
  ASSERT_EQ(stranger.feed("X"), Status::malformed);
  EXPECT_EQ(stranger.feed(encode_handover("x")), Status::malformed);
}

}  // namespace
}  // namespace velmora::app
