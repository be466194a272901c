/*
 * Packs and unpacks gzip data held in memory through zlib. gunzip grows its output chunk by chunk,
 * since the unpacked size is not known beforehand, and checks it against the limit as it goes;
 * gzip can size its output up front and finishes in one call. Both release the zlib state before
 * they throw or return.
 */
#include "nbt/gzip.h"

#include <zlib.h>

#include <fmt/format.h>

#include "nbt/error.h"

namespace fernwick::nbt {
namespace {

constexpr int kGzipWindow = 15 + 16;  // zlib's way of asking for the gzip wrapper
constexpr std::size_t kChunk = 64 * 1024;

// zlib's input pointer is not const by default, but the input is only read.
Bytef* input(std::string_view bytes) {
  return reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
}

}  // namespace

bool is_gzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::string gunzip(std::string_view bytes, std::size_t max_size) {
  z_stream z{};
  if (inflateInit2(&z, kGzipWindow) != Z_OK) throw Error("Failed to start gzip decompression");
  z.next_in = input(bytes);
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const std::size_t old_size = out.size();
    out.resize(old_size + kChunk);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + old_size);
    z.avail_out = static_cast<uInt>(kChunk);
    status = inflate(&z, Z_NO_FLUSH);
    // Cuts off the part of the chunk that inflate left unfilled, so the next round appends
    // directly after real data.
    out.resize(old_size + (kChunk - z.avail_out));
    if (status == Z_STREAM_END) break;
    // Input used up with output space left means the stream was cut short; waiting for more would
    // never end.
    if (status != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) {
      inflateEnd(&z);
      throw Error(status == Z_OK || status == Z_BUF_ERROR
                      ? std::string("Unexpected end of gzip data")
                      : fmt::format("Damaged gzip data: {}", z.msg ? z.msg : "unknown error"));
    }
    // Checked after each chunk, so the output passes the limit by at most one chunk before it is
    // refused.
    if (out.size() > max_size) {
      inflateEnd(&z);
      throw Error(fmt::format("gzip data unpacks to more than {} bytes", max_size));
    }
  }
  inflateEnd(&z);
  if (out.size() > max_size) {
    throw Error(fmt::format("gzip data unpacks to more than {} bytes", max_size));
  }
  return out;
}

std::string gzip(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw Error("Failed to start gzip compression");
  }
  // deflateBound gives the worst-case size, which lets a single Z_FINISH call complete the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = input(bytes);
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw Error("Failed to compress gzip data");
  return out;
}

}  // namespace fernwick::nbt
