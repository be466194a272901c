/*
 * Turns the text of an asset index into download jobs. asset_layout() picks the folder and naming
 * scheme from the index id, and asset_object_jobs() applies that choice to each object. The layout
 * decides only where a file lands; its URL is built from the hash in both cases.
 */
#include "game/install/asset_jobs.h"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "archive/entry_guard.h"
#include "serde/error.h"
#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::game::install {
namespace fs = std::filesystem;
using net::download::DownloadJob;

namespace {

std::optional<std::uint64_t> object_size(const serde::Value* size) {
  if (size == nullptr || !size->is_number()) return std::nullopt;
  const std::string& text = size->number_text();
  std::uint64_t value = 0;
  // from_chars stops at the first character it can't use, so the end must be compared too: "12.5"
  // parses as 12 but ends at the dot and is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string asset_object_url(std::string_view hash) {
  return fmt::format("{}/{}/{}", kAssetsHost, hash.substr(0, 2), hash);
}

AssetLayout asset_layout(const fs::path& game_dir, std::string_view index_id) {
  if (index_id == "pre-1.6") return {game_dir / "assets" / "virtual" / "pre-1.6", true};
  return {game_dir / "assets" / "objects", false};
}

std::expected<std::vector<DownloadJob>, ClientDownloaderError> asset_object_jobs(
    std::string_view index_text, const AssetLayout& layout) {
  serde::Value document;
  try {
    document = serde::parse_value(index_text);
  } catch (const serde::Error& error) {
    return std::unexpected(ClientDownloaderError::unknown(error.what()));
  }
  const serde::Value* objects = document.find("objects");
  if (objects == nullptr || !objects->is_object()) {
    return std::unexpected(ClientDownloaderError::unknown("missing asset objects"));
  }
  std::vector<DownloadJob> jobs;
  jobs.reserve(objects->as_object().size());
  for (const auto& [name, object] : objects->as_object()) {
    const serde::Value* hash = object.find("hash");
    const auto size = object_size(object.find("size"));
    if (hash == nullptr || !hash->is_string() || !size) continue;
    const std::string& digest = hash->as_string();
    // Unlike the entries passed over above, a short hash ends the whole plan. The check precedes
    // both uses of the two-character prefix, here and in asset_object_url().
    if (digest.size() < 2) {
      return std::unexpected(ClientDownloaderError::unknown(
          fmt::format("invalid asset hash for {}: {}", name, digest)));
    }
    // With the hash "ab12" the plain layout gives "ab/ab12"; by name, the asset's own name is the
    // path.
    auto relative =
        layout.by_name
            ? archive::checked_entry_path(name)
            : archive::checked_entry_path(fmt::format("{}/{}", digest.substr(0, 2), digest));
    // The digest is checked by itself as well, because in the by-name layout the relative path
    // says nothing about it, yet it still goes into the URL.
    if (!relative || !archive::checked_entry_path(digest)) continue;
    jobs.push_back({asset_object_url(digest), layout.objects_dir / *relative, digest, *size});
  }
  return jobs;
}

}  // namespace fernwick::game::install
