/*
 * Unpacks an LZMA or XZ file in 64 KiB steps, hashing the bytes as they are written, and puts the
 * result in place only once size and digest match. decode moves the data and stops at the first
 * error or at the size limit; unpack_lzma_file owns the files, makes the final checks and either
 * renames the temporary file or removes it. Memory for the data stays constant however large the
 * file is.
 */
#include "game/java/lzma_file.h"

#include <lzma.h>

#include <array>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "net/http/sha1.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

namespace {

/// The decoder of one stream, ended whatever way the unpacking leaves.
struct Decoder {
  // The initial value makes lzma_end valid even if the decoder never started.
  lzma_stream stream = LZMA_STREAM_INIT;
  ~Decoder() { lzma_end(&stream); }
};

/// Unpacks at most `limit` bytes: a small packed file may unpack to far more than the
/// manifest says, and nothing past that size can be the file.
std::expected<void, std::string> decode(std::ifstream& in, std::ofstream& out,
                                        net::http::Sha1& digest, std::uint64_t& written,
                                        std::uint64_t limit) {
  Decoder decoder;
  // UINT64_MAX sets no memory limit. The decoder detects the format itself, and with
  // LZMA_CONCATENATED it reports the end only after it has been given LZMA_FINISH.
  if (lzma_auto_decoder(&decoder.stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
    return std::unexpected("the LZMA decoder could not start");
  }
  std::array<char, 65536> input{};
  std::array<char, 65536> output{};
  lzma_action action = LZMA_RUN;
  for (;;) {
    // New input is read only once the last block is used up, because one block can fill the output
    // buffer many times.
    if (decoder.stream.avail_in == 0 && action == LZMA_RUN) {
      in.read(input.data(), input.size());
      decoder.stream.next_in = reinterpret_cast<const std::uint8_t*>(input.data());
      decoder.stream.avail_in = static_cast<std::size_t>(in.gcount());
      if (in.bad()) return std::unexpected("the packed file could not be read");
      // A short last read sets eof but still delivers its bytes: a packed file of 100000 bytes
      // gives 65536, then 34464 together with LZMA_FINISH.
      if (in.eof()) action = LZMA_FINISH;
    }
    decoder.stream.next_out = reinterpret_cast<std::uint8_t*>(output.data());
    decoder.stream.avail_out = output.size();
    const lzma_ret status = lzma_code(&decoder.stream, action);
    const std::size_t produced = output.size() - decoder.stream.avail_out;
    // `written` never exceeds `limit`, so the subtraction cannot wrap. With a limit of 100000 and
    // 65536 written, a block of 34465 bytes is refused before any of it reaches the file.
    if (produced > limit - written)
      return std::unexpected(fmt::format("the unpacked data is larger than {} bytes", limit));
    if (produced > 0) {
      out.write(output.data(), static_cast<std::streamsize>(produced));
      digest.update(std::string_view(output.data(), produced));
      written += produced;
    }
    if (status == LZMA_STREAM_END) return {};
    // Data that stops short also ends here, as the decoder reports LZMA_BUF_ERROR when it can make
    // no more progress.
    if (status != LZMA_OK)
      return std::unexpected(fmt::format("the LZMA data is broken ({})", static_cast<int>(status)));
  }
}

}  // namespace

std::expected<void, std::string> unpack_lzma_file(const fs::path& packed, const fs::path& target,
                                                  std::string_view sha1, std::uint64_t size) {
  std::ifstream in(packed, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("Failed to open {}", packed.string()));
  // Staying in the target's folder keeps the later rename within one file system.
  fs::path temporary = target;
  temporary += ".unpacking";
  // A leftover of an earlier run (a link among them) is replaced, never written through.
  std::error_code stale;
  fs::remove(temporary, stale);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(fmt::format("Failed to create {}", temporary.string()));

  net::http::Sha1 digest;
  std::uint64_t written = 0;
  auto decoded = decode(in, out, digest, written, size);
  // Closing flushes the last bytes, so a full disk may show only now; the stream keeps earlier
  // write errors too, and one check covers both.
  out.close();
  if (decoded && out.fail()) decoded = std::unexpected("the unpacked file could not be written");
  const std::string actual = digest.hex_digest();
  // Too much data has failed in decode already, so a size mismatch here means too little.
  if (decoded && (written != size || !net::http::digest_matches(actual, sha1))) {
    decoded = std::unexpected(fmt::format("expected {} bytes with SHA-1 {}, got {} bytes with {}",
                                          size, sha1, written, actual));
  }
  std::error_code error;
  if (decoded) {
    fs::rename(temporary, target, error);
    if (!error) return {};
    decoded = std::unexpected(error.message());
  }
  // `error` is reused, but the reason to report is already kept in `decoded`.
  fs::remove(temporary, error);
  return std::unexpected(fmt::format("Failed to unpack {}: {}", packed.string(), decoded.error()));
}

}  // namespace fernwick::game::java
