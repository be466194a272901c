/*
 * Decides what of a loader's finished install can be reused, by reading its version file back and
 * comparing the files it depends on with what is on disk. find_installed_forge builds the version
 * id, reads that file and gathers the paths not in place from up to three sources into one list.
 * missing_files_text turns such a list into the message for a launch that cannot go on. The exact
 * text kept beside the parsed manifest lets restore_version_file undo what a failed attempt did to
 * the file.
 */
#include "game/loaders/installed_loader.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "game/install/library_jobs.h"
#include "game/loaders/installer_jar.h"
#include "game/versions/rules.h"
#include "game/versions/version_file_reader.h"
#include "net/download/file_check.h"
#include "net/http/download.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "util/file/path_inside.h"

namespace fernwick::game::loaders {

namespace fs = std::filesystem;

std::optional<InstalledVersionFile> read_installed_version_file(const fs::path& launch_dir,
                                                                std::string_view id,
                                                                std::string_view game_version) {
  // The id serves as both folder and file name, so it has to be a single path component. An id
  // such as "a/b" would still lie below versions, which is why separators are refused as well.
  auto folder = util::file::path_inside(launch_dir / "versions", id);
  if (!folder || id.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  const fs::path path = *folder / fmt::format("{}.json", id);
  auto bytes = platform::read_file_bytes(path, net::http::kDocumentSizeCap);
  if (!bytes) return std::nullopt;
  // The bytes move into the record before parsing, so the kept text and the manifest come from the
  // same read.
  InstalledVersionFile file{.path = path, .text = std::move(*bytes), .manifest = {}};
  try {
    file.manifest = versions::deserialize_version_manifest(file.text);
  } catch (const std::exception&) {
    return std::nullopt;  // not a version file: serde::Error and whatever else the reader throws
  }
  if (file.manifest.id != id || file.manifest.inherits_from != game_version) return std::nullopt;
  return file;
}

std::expected<void, std::string> restore_version_file(const InstalledVersionFile& file) {
  // A file that still holds the same bytes is not rewritten; an unreadable or different one goes
  // on to the write.
  if (auto bytes = platform::read_file_bytes(file.path); bytes && *bytes == file.text) return {};
  try {
    // The version folder may have gone along with the file, so it is created before the write.
    fs::create_directories(file.path.parent_path());
    platform::atomic_write_file(file.path, file.text);
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

std::vector<net::download::DownloadJob> library_file_jobs(const std::vector<LibraryFile>& files,
                                                          const fs::path& libraries_dir) {
  std::vector<net::download::DownloadJob> jobs;
  for (const auto& file : files)
    jobs.push_back({file.url, libraries_dir / file.relative_path, file.sha1, file.size});
  return jobs;
}

std::vector<net::download::DownloadJob> version_library_jobs(
    const versions::MinecraftVersionManifest& manifest, const fs::path& libraries_dir) {
  return install::plan_library_jobs(manifest.libraries, libraries_dir, versions::current_machine())
      .jobs;
}

std::vector<fs::path> files_not_in_place(const std::vector<net::download::DownloadJob>& jobs) {
  std::vector<fs::path> missing;
  for (const auto& job : jobs)
    if (!net::download::file_in_place(job)) missing.push_back(job.path);
  return missing;
}

std::optional<InstalledLoader> find_installed_forge(const ForgeInstallRequest& request,
                                                    const std::optional<fs::path>& installer,
                                                    bool jar_mod) {
  const std::string id =
      loader_version_id(request.kind, request.game_version, request.loader_version);
  auto version = read_installed_version_file(request.game_dir, id, request.game_version);
  if (!version) return std::nullopt;
  InstalledLoader installed{.version = std::move(*version), .missing = {}};
  // The manifest is taken from installed, since version was moved from just above.
  installed.missing = files_not_in_place(
      version_library_jobs(installed.version.manifest, request.game_dir / "libraries"));
  std::error_code error;
  // With the error_code overload a failed lookup counts as no installer: the processor outputs go
  // unchecked and nothing is thrown.
  if (installer && fs::is_regular_file(*installer, error)) {
    ForgeInstallRequest kept = request;
    kept.installer_path = *installer;
    const auto outputs = processor_outputs_not_in_place(kept, open_installer_archive(*installer));
    installed.missing.insert(installed.missing.end(), outputs.begin(), outputs.end());
  }
  if (jar_mod) {
    const fs::path own = installed.version.path.parent_path() / fmt::format("{}.jar", id);
    // For an absent jar file_size sets error and returns the largest value, not 0, so the second
    // test catches that case and the first an empty jar. The call clears error when it succeeds,
    // so a failure left by is_regular_file above does not count here.
    if (fs::file_size(own, error) == 0 || error) installed.missing.push_back(own);
  }
  return installed;
}

// Expects at least one path: an empty list would give the plural sentence with no file named.
std::string missing_files_text(std::string_view id, const fs::path& launch_dir,
                               const std::vector<fs::path>& missing, std::string_view cause) {
  constexpr std::size_t kNamed = 3;
  std::vector<std::string> names;
  for (const auto& path : missing) {
    if (names.size() == kNamed) break;
    const fs::path relative = path.lexically_relative(launch_dir);
    // With launch_dir /g, /g/libraries/a.jar is named libraries/a.jar, while /h/a.jar would become
    // ../h/a.jar and is therefore named in full.
    const bool below = !relative.empty() && *relative.begin() != "..";
    names.push_back(below ? relative.generic_string() : path.string());
  }
  std::string files;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The "and" goes before the last name only when no count follows: three files read "a, b and
    // c", five read "a, b, c and 2 more files".
    const bool last = i + 1 == names.size() && missing.size() <= kNamed;
    if (i > 0) files += last ? " and " : ", ";
    files += names[i];
  }
  if (missing.size() > kNamed) files += fmt::format(" and {} more files", missing.size() - kNamed);
  // A file that is there was found of another size or SHA-1.
  const bool damaged = std::ranges::any_of(missing, [](const fs::path& path) {
    std::error_code error;
    // A path whose lookup fails counts as missing, not damaged.
    return fs::exists(path, error);
  });
  const std::string_view found = damaged ? "missing or damaged" : "missing";
  if (missing.size() == 1)
    return fmt::format("{}: {} is {} and needs the network to download: {}", id, files, found,
                       cause);
  return fmt::format("{}: {} are {} and need the network to download: {}", id, files, found, cause);
}

}  // namespace fernwick::game::loaders
