/*
 * Binds a jar's path into callables that read or extract single entries and find a jar's main
 * class. The closures for entries hold their own copy of the path, so they stay usable after the
 * caller's path is gone. Failures come back as text, while an absent entry is a result of its own:
 * an empty optional from read, false from extract.
 */
#include "game/loaders/installer_jar.h"

#include <fmt/format.h>

#include "archive/archive_contents.h"
#include "archive/entry_guard.h"
#include "archive/extract_archive.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<std::string>;

/// Install profiles, version files and manifests are small; the data files a processor reads
/// (binary patches) stay well below this.
constexpr std::uint64_t kEntryTextLimit = std::uint64_t{64} << 20;

}  // namespace

InstallerArchive open_installer_archive(const fs::path& jar) {
  return InstallerArchive{
      .read =
          [jar](std::string_view name) -> std::expected<std::optional<std::string>, std::string> {
        auto content = archive::read_entry(jar, name, kEntryTextLimit);
        if (!content) return Failure(content.error().what());
        return std::move(*content);
      },
      .extract = [jar](std::string_view name,
                       const fs::path& target) -> std::expected<bool, std::string> {
        auto wanted = archive::checked_entry_path(name);
        if (!wanted)
          return Failure(fmt::format("Installer entry {} refused: {}", name,
                                     archive::refusal_text(wanted.error())));
        archive::ExtractOptions options;
        // Only the wanted entry gets a place, and under target's file name: maven/a/b.jar
        // extracted to libs/c.jar lands there without its own folders.
        options.place = [&](const fs::path& relative) -> std::optional<fs::path> {
          if (relative != *wanted) return std::nullopt;
          return target.filename();
        };
        auto report = archive::extract_archive(jar, target.parent_path(), options);
        if (!report) return Failure(report.error().what());
        // The extraction can succeed as a whole and still refuse single entries. Without this
        // search a refused wanted entry would look like an absent one; refusals of other entries
        // do not matter here.
        for (const auto& refused : report->refused)
          if (archive::checked_entry_path(refused.name) == wanted)
            return Failure(fmt::format("Installer entry {} refused: {}", name,
                                       archive::refusal_text(refused.reason)));
        return !report->written.empty();
      }};
}

MainClassReader jar_main_class_reader() {
  return [](const fs::path& jar) -> std::expected<std::string, std::string> {
    auto manifest = archive::read_entry(jar, "META-INF/MANIFEST.MF", 1 << 20);
    // The outer result fails when the read does, the inner one is empty when the entry is absent,
    // so both are checked before the text is used.
    if (!manifest) return Failure(manifest.error().what());
    if (!*manifest) return Failure(fmt::format("{} has no manifest", jar.filename().string()));
    auto main_class = main_class_of_manifest(**manifest);
    if (!main_class) return Failure(fmt::format("{} names no Main-Class", jar.filename().string()));
    return *main_class;
  };
}

}  // namespace fernwick::game::loaders
