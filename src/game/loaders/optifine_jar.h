#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Fetching the OptiFine jar: the direct address first, then the download page when the direct
// answer is no jar; and clearing out OptiFine jars of earlier choices from a mods folder.
namespace fernwick::game::loaders {

/// The ways of bringing the jar to `target`; each writes the file or leaves something that is
/// not a jar there. `is_valid_jar` answers true only for a file the ZIP reader accepts.
struct OptifineFetchers {
  std::function<void(const std::filesystem::path& target)> direct;
  std::function<std::expected<void, std::string>(const std::filesystem::path& target)>
      download_page;
  std::function<bool(const std::filesystem::path&)> is_valid_jar;
};

inline constexpr std::string_view kOptifineNotAJar =
    "Failed to download OptiFine: downloaded file is not a valid JAR archive";

/// Downloads the jar to `target`, turning to the download page when the direct download gives
/// no jar. Fails with kOptifineNotAJar when the page's file is no jar either; that file is
/// deleted so it is never taken for a cached jar.
std::expected<void, std::string> download_optifine_jar(const std::filesystem::path& target,
                                                       const OptifineFetchers& fetchers);

/// Uses the jar at `target` when it is one ("OptiFine: using cached jar: {}"), else downloads it.
std::expected<void, std::string> ensure_optifine_jar(const std::filesystem::path& target,
                                                     const OptifineFetchers& fetchers);

/// Deletes every "Optifine-*.jar" file of `mods_dir` except `keep`, logging each deletion and
/// each failure. An unreadable folder deletes nothing.
void remove_stale_optifine_jars(const std::filesystem::path& mods_dir,
                                const std::optional<std::string>& keep);

}  // namespace fernwick::game::loaders
