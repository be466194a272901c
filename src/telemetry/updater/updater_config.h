#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_configuration.h"
#include "core/error.h"
#include "core/set_once.h"
#include "net/http/http_client.h"
#include "telemetry/updater/update_records.h"

namespace fernwick::telemetry::updater {

/// The release list's fixed address.
inline constexpr std::string_view kReleaseListAddress =
    "https://api.fernwick.app/api/v1/updater/public/new-updater/releases";

/// A failure of the updater; its text is what the page shows.
class UpdaterError : public Error {
 public:
  using Error::Error;
};

/// What the self-update needs of the running launcher.
struct UpdaterConfig {
  /// The update check's address; the channel, target, architecture and version follow.
  std::string check_base{fernwick::kUpdateCheckBase};
  /// The minisign public key every update must be signed with (the setting).
  std::string public_key;
  std::string current_version;
  std::string target = "linux";
  std::string arch;
  /// The installer kind of this build, tried first among the platform keys.
  std::string installer_kind = "appimage";
  std::function<bool()> beta_channel = [] { return false; };
  /// The file the update replaces, or why this installation cannot replace itself.
  std::function<std::expected<std::filesystem::path, std::string>()> install_target;
  /// Called on the transfer thread for every piece of the download.
  std::function<void(const UpdateProgress&)> progress;
  /// The largest download accepted.
  std::uint64_t size_limit = 512u << 20;
  /// A download that receives nothing for this long is abandoned.
  std::chrono::milliseconds stall_limit{30000};
  /// The client of the requests; the shared one (the launcher's proxy) when none.
  std::optional<net::http::HttpClient> client;
};

/// The running launcher's updater settings, filled at start-up.
inline constinit SetOnce<UpdaterConfig> UPDATER_CONFIG{"Updater not initialized",
                                                       "UPDATER_CONFIG already initialized"};

}  // namespace fernwick::telemetry::updater
