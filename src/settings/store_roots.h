#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/codec.h"
#include "serde/raw_json.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::settings {

/// The registry of shared content stores beyond the default one (store-roots.json).
struct StoreRegistry {
  /// Store directories in the order they were registered.
  std::vector<std::filesystem::path> roots;

  bool operator==(const StoreRegistry&) const = default;
};

/// store-roots.json at `path`: the registry, or the empty one when the file is missing
/// (written back; a failed write is logged) or unreadable (reported, the file kept).
StoreRegistry load_store_roots(const std::filesystem::path& path);

/// Writes the registry over `path`. Throws SettingsFileError "Failed to write {}: {}"; a root
/// that is not valid UTF-8 fails with the cause "path contains invalid UTF-8 characters".
void save_store_roots(const std::filesystem::path& path, const StoreRegistry& registry);

/// Loads, changes with `change` and saves store-roots.json while holding the one process-wide
/// registry lock, so two registrations or prunings never lose each other's entries. The save
/// happens only when `change` returns true. Throws SettingsFileError when the save fails.
void update_store_roots(const std::filesystem::path& path,
                        const std::function<bool(StoreRegistry&)>& change);

/// The same three on store-roots.json in the data directory.
StoreRegistry load_store_roots();
void save_store_roots(const StoreRegistry& registry);
void update_store_roots(const std::function<bool(StoreRegistry&)>& change);

}  // namespace fernwick::settings

namespace fernwick::serde {

template <>
struct Record<settings::StoreRegistry> {
  using T = settings::StoreRegistry;
  static constexpr std::string_view name = "StoreRegistry";
  static constexpr auto fields = std::tuple{field("roots", &T::roots).defaulted()};
};

}  // namespace fernwick::serde
