#include "shell/asset_request.h"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/page_request.h"
#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::shell {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> kImageExtensions = {".png", ".jpg", ".jpeg", ".gif",
                                                              ".webp"};

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == key) {
      return util::text::percent_decode(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool is_image_name(const fs::path& path) {
  const std::string extension = util::text::ascii_lower(path.extension().string());
  for (const auto allowed : kImageExtensions) {
    if (extension == allowed) return true;
  }
  return false;
}

bool lies_directly_in(const fs::path& file, std::span<const fs::path> folders) {
  std::error_code error;
  for (const auto& folder : folders) {
    const fs::path root = fs::canonical(folder, error);
    if (!error && file.parent_path() == root) return true;
  }
  return false;
}

}  // namespace

std::optional<AssetFile> read_asset(std::string_view query, std::span<const fs::path> folders) {
  const auto requested = query_value(query, "path");
  if (!requested || requested->empty()) return std::nullopt;
  std::error_code error;
  const fs::path file = fs::canonical(fs::path(*requested), error);
  if (error || !fs::is_regular_file(file, error) || !is_image_name(file) ||
      !lies_directly_in(file, folders)) {
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  AssetFile asset;
  asset.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  asset.content_type = content_type_for(asset.body, file.filename().string());
  return asset;
}

}  // namespace fernwick::shell
