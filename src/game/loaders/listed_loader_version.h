#pragma once

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

// The loader version a loader's published list names for a game version: what a fast start of
// a bare version runs.
namespace fernwick::game::loaders {

/// The listed version (none when the list names none for the game version), or the list's error.
using ListedVersion = boost::asio::awaitable<std::expected<std::optional<std::string>, std::string>>;

/// Forge: the game version's recommended build, else its latest one (empty when it has none);
/// from the published lists ("Version repository not initialized" before they are read).
ListedVersion listed_forge_version(std::string game_version);
/// NeoForge: the first build the published list gives for the game version.
ListedVersion listed_neoforge_version(std::string game_version);
/// Fabric and Quilt: the first build their meta service lists for the game version.
ListedVersion listed_fabric_version(std::string game_version);
ListedVersion listed_quilt_version(std::string game_version);

}  // namespace fernwick::game::loaders
