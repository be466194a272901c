#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cancellation/cancel_token.h"
#include "game/loaders/library_file.h"
#include "settings/loader_type.h"

// Fabric and Quilt publish a ready version file per game and loader version (the "profile"):
// it inherits the game version and lists the loader's libraries by Maven name and repository.
namespace fernwick::game::loaders {

/// The meta service address of one game and loader version's profile under `base`
/// (Fabric: {base}/v2/versions/loader/{game}/{loader}/profile/json, Quilt the same under /v3).
std::string loader_profile_url(settings::ModloaderType loader, std::string_view base,
                               std::string_view game_version, std::string_view loader_version);

/// A profile read and checked: its id, and the library files it needs.
struct LoaderProfile {
  std::string id;
  std::vector<LibraryFile> libraries;
};

/// Leads a repository address on a loader's public Maven host to the configured mirror; none
/// keeps every address as it is.
using RepositoryMirror = std::function<std::string(std::string_view url)>;

/// Reads a profile text. It must be a version file whose `inheritsFrom` is `game_version`;
/// every library needs a valid Maven name. Libraries without their own repository take
/// `default_maven`; every repository goes through `mirror`. Errors carry the reason.
std::expected<LoaderProfile, std::string> read_loader_profile(std::string_view text,
                                                              std::string_view game_version,
                                                              std::string_view default_maven,
                                                              const RepositoryMirror& mirror = {});

/// What a profile install uses of the network.
struct ProfileInstallTools {
  /// The body of a GET, or the request's error text.
  std::function<std::expected<std::string, std::string>(const std::string& url)> fetch_text;
  /// Downloads and verifies the files below the libraries folder; fails when one cannot be had.
  std::function<std::expected<void, std::string>(const std::vector<LibraryFile>&)>
      download_libraries;
};

/// What to install: the meta service and default repository come from the settings.
struct ProfileInstallRequest {
  settings::ModloaderType loader = settings::ModloaderType::kFabric;
  std::string meta_base;
  std::string maven_base;
  /// The mirror of the loader's Maven repositories from the settings.
  RepositoryMirror mirror;
  std::string game_version;
  std::string loader_version;
  std::filesystem::path game_dir;
  /// Stops the library downloads when tripped.
  std::optional<cancellation::CancelToken> cancel;
};

/// The refusal of a request whose game or loader version cannot name a profile, or nothing:
/// both become paths of the service's address and the loader's folder name. It reads "Installing
/// {loader} failed: the {game|loader} {why}" (util/file/version_id.h: "version contains a path
/// separator", ...), naming neither version, as the one refused may hold a NUL.
std::optional<std::string> refused_profile_request(const ProfileInstallRequest& request);

/// Fetches the profile, downloads its libraries and only then writes it as the version file
/// <game>-fabric-<loader> (or -quilt-), whose path it gives. Failures read "Installing {id}
/// failed: {reason}" and leave no version file behind.
std::expected<std::filesystem::path, std::string> install_profile_loader(
    const ProfileInstallRequest& request, const ProfileInstallTools& tools);

}  // namespace fernwick::game::loaders
