/*
 * Turns an asset query into a file's bytes and content type, or nothing if any check fails. The
 * path is resolved first, and the type, extension and folder checks then judge the resolved path,
 * which is also the one opened.
 */
#include "shell/asset_request.h"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/page_request.h"
#include "util/text/query.h"
#include "util/text/utf8.h"

namespace fernwick::shell {
namespace {

namespace fs = std::filesystem;

// Must stay lower case, since the extension is lowered before comparing.
constexpr std::array<std::string_view, 5> kImageExtensions = {".png", ".jpg", ".jpeg", ".gif",
                                                              ".webp"};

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
    // Only the direct parent counts: with folder /a/icons, /a/icons/x.png passes and
    // /a/icons/sub/x.png does not. A folder that cannot be resolved is skipped.
    if (!error && file.parent_path() == root) return true;
  }
  return false;
}

}  // namespace

std::optional<AssetFile> read_asset(std::string_view query, std::span<const fs::path> folders) {
  // A plus sign stays a plus, as it may be part of a file name.
  const auto requested = util::text::first_value(query, "path", util::text::PlusSign::kItself);
  // A NUL byte would cut the name short at the system's call: another file than the one asked.
  if (!requested || requested->empty() || requested->contains('\0')) return std::nullopt;
  std::error_code error;
  // Resolves links and "..", and fails if the file does not exist.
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
