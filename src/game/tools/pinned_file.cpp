#include "game/tools/pinned_file.h"

#include <fstream>

#include "net/http/sha1.h"

namespace fernwick::game::tools {

std::optional<std::string> file_sha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  net::http::Sha256 hash;
  std::string block(64 * 1024, '\0');
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    hash.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return std::nullopt;
  return hash.hex_digest();
}

bool matches_pin(std::string_view bytes, const PinnedFile& pin) {
  return !pin.sha256.empty() && net::http::sha256_hex(bytes) == pin.sha256;
}

bool file_matches_pin(const std::filesystem::path& path, const PinnedFile& pin) {
  if (pin.sha256.empty()) return false;
  const auto digest = file_sha256(path);
  return digest && *digest == pin.sha256;
}

}  // namespace fernwick::game::tools
