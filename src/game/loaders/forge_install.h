#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "game/install/client_downloader_error.h"
#include "game/versions/version_file.h"
#include "net/download/download_job.h"
#include "net/download/progress_reporter.h"

namespace fernwick::game::loaders {

/// The installation a Forge install is for.
struct ForgeRequest {
  std::string game_version;
  std::string forge_version;
  std::filesystem::path game_dir;
  net::download::SharedReporter reporter;  ///< may be null
  std::optional<cancellation::CancelToken> cancel;
  /// The version file a finished install left stays while the installer runs again for what
  /// is missing; otherwise an earlier version file of the id is removed first.
  bool keep_version_file = false;
};

/// How a game version takes Forge: a jar mod lays Forge's zip over the client jar; the legacy
/// way builds the version file without Forge's installer; the installer way passes the
/// old-format flag and the classifier on.
struct ForgeWay {
  bool legacy = false;
  bool old_format = false;
  std::string classifier;
  bool jar_mod = false;
  bool operator==(const ForgeWay&) const = default;
};

/// Releases up to 1.5.2 take Forge as a jar mod, other releases up to 1.12.2 the
/// legacy way; the old-format flag holds below 1.5.2 and for snapshots; the classifier is
/// "client" below 1.2.6 and for snapshots, else "universal". A text that does not read as a game
/// version takes the installer way with "universal".
ForgeWay forge_way(std::string_view game_version);

/// The Forge work of the mod-loader installers, which this task puts in order.
class ForgeSteps {
 public:
  using Result = boost::asio::awaitable<std::expected<void, install::ClientDownloaderError>>;
  virtual ~ForgeSteps() = default;
  virtual Result download_installer(const ForgeRequest& request, const ForgeWay& way) = 0;
  virtual Result install_vanilla(const ForgeRequest& request) = 0;
  virtual Result run_installer(const ForgeRequest& request, const ForgeWay& way) = 0;
  virtual Result build_legacy_version(const ForgeRequest& request) = 0;
  virtual Result build_jar_mod(const ForgeRequest& request, const ForgeWay& way) = 0;
};

/// Removes every occurrence of the old Forge Maven repository block that Forge's installer
/// leaves in version files (it breaks their JSON).
std::string strip_forge_maven_block(std::string_view text);

/// The download jobs of a Forge version file's libraries: every classifier of a library (in key
/// order, whatever its rules), then its artifact when its rules allow it and it has a URL.
/// Paths that are absolute or hold ".." are not queued.
std::vector<net::download::DownloadJob> forge_library_jobs(
    const versions::MinecraftVersionManifest& manifest, const std::filesystem::path& libraries_dir);

/// Makes sure the game version, Forge for it and the Forge version file's libraries are in the
/// game folder. An empty Forge version fails at once with "Forge loader version is empty".
/// Library files that fail to download or verify fail the task ("{n} file(s) failed to
/// download or verify"); a version file without libraries succeeds.
boost::asio::awaitable<std::expected<void, install::ClientDownloaderError>> install_forge(
    ForgeRequest request, ForgeSteps& steps);

}  // namespace fernwick::game::loaders
