/*
 * Unpacks a jar's native libraries into one flat folder by giving extract_archive() native_place()
 * as the rule for where an entry goes.
 */
#include "game/install/extract_natives.h"

#include <array>
#include <optional>
#include <string_view>

#include "archive/extract_archive.h"

namespace fernwick::game::install {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> kNativeExtensions = {"so", "dll", "dylib", "jnilib"};

std::optional<fs::path> native_place(const fs::path& relative) {
  const fs::path name = relative.filename();
  const std::string extension = name.extension().string();
  // Keeps substr(1) below in range, as an entry without an extension yields an empty string.
  if (extension.size() < 2) return std::nullopt;
  for (std::string_view wanted : kNativeExtensions) {
    // The match is exact, case included. Folders are dropped: "linux/x64/libfoo.so" becomes
    // "libfoo.so", while "libfoo.so.1" has the extension ".1" and finds no place.
    if (std::string_view(extension).substr(1) == wanted) return name;
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, archive::ArchiveError> extract_natives(const fs::path& jar,
                                                           const fs::path& target) {
  archive::ExtractOptions options;
  options.overwrite = false;
  options.place = native_place;
  auto report = archive::extract_archive(jar, target, options);
  if (!report) return std::unexpected(std::move(report.error()));
  return {};
}

}  // namespace fernwick::game::install
