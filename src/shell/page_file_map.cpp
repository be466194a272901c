/*
 * Finds an embedded page file by binary search over the sorted keys and unpacks its brotli stream
 * into a new string. The decoder is fed and emptied in blocks of at most 4096 bytes. A missing key
 * and a stream that fails to decompress look the same to the caller.
 */
#include "shell/page_file_map.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace fernwick::shell {
namespace {

constexpr size_t kBufferSize = 4096;

using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

}  // namespace

PageFileMap::PageFileMap(std::span<const PageFile> files, std::vector<std::string> script_hashes)
    : files_(files), script_hashes_(std::move(script_hashes)) {}

std::optional<std::string> PageFileMap::get_file(std::string_view key) const {
  const auto it = std::ranges::lower_bound(files_, key, {}, &PageFile::path);
  if (it == files_.end() || it->path != key) return std::nullopt;
  return decompress_brotli(it->stored);
}

std::optional<std::string> decompress_brotli(std::span<const unsigned char> stored) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                  &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string result;
  result.reserve(stored.size());
  std::array<uint8_t, kBufferSize> output{};
  const uint8_t* next_in = stored.data();
  size_t available_in = 0;
  size_t consumed = 0;
  while (true) {
    // Refills only once the decoder has used up the last block: 10000 stored bytes arrive as 4096,
    // 4096 and 1808.
    if (available_in == 0 && consumed < stored.size()) {
      available_in = std::min(kBufferSize, stored.size() - consumed);
      next_in = stored.data() + consumed;
      consumed += available_in;
    }
    uint8_t* next_out = output.data();
    size_t available_out = output.size();
    const auto status = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Taken before the status is examined, since the call that reports success can also deliver
    // the last bytes.
    result.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
    if (status == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0 || consumed != stored.size()) return std::nullopt;
      return result;
    }
    if (status == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // The stream wants more but nothing is left, so it is truncated; without this test the loop
    // would not end.
    if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == stored.size()) {
      return std::nullopt;
    }
  }
}

}  // namespace fernwick::shell
