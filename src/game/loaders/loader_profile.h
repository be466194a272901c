#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "game/loaders/library_file.h"

// Fabric and Quilt publish a ready version file per game and loader version (the "profile"):
// it inherits the game version and lists the loader's libraries by Maven name and repository.
namespace fernwick::game::loaders {

enum class ProfileLoader { Fabric, Quilt };

/// The meta service address of one game and loader version's profile under `base`
/// (Fabric: {base}/v2/versions/loader/{game}/{loader}/profile/json, Quilt the same under /v3).
std::string loader_profile_url(ProfileLoader loader, std::string_view base, std::string_view game_version,
                               std::string_view loader_version);

/// A profile read and checked: its id, and the library files it needs.
struct LoaderProfile {
  std::string id;
  std::vector<LibraryFile> libraries;
};

/// Reads a profile text. It must be a version file whose `inheritsFrom` is `game_version`;
/// every library needs a valid Maven name. Libraries without
/// their own repository take `default_maven`. Errors carry the reason.
std::expected<LoaderProfile, std::string> read_loader_profile(std::string_view text, std::string_view game_version,
                                                              std::string_view default_maven);

}  // namespace fernwick::game::loaders
