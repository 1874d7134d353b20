#include "app/origin/brotli_decode.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace velmora::app {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // The output starts at the stored size and doubles whenever the decoder
  // asks for more room.
  std::string output(compressed.size() > 0 ? compressed.size() : 1, '\0');
  std::size_t produced = 0;
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t available_in = compressed.size();
  for (;;) {
    std::size_t available_out = output.size() - produced;
    auto next_out = reinterpret_cast<std::uint8_t*>(output.data() + produced);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = output.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is damaged.
        if (available_in != 0) return std::nullopt;
        output.resize(produced);
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        output.resize(output.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input is given at once, so the stream is cut short.
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace velmora::app
