#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"
#include "settings/modloader.h"
#include "store/linked_modpack.h"

namespace fernwick::store {

/// One mod file of a snapshot.
struct ManifestEntry {
  std::string path;  ///< below the mods folder, "/" separators
  std::string sha1;  ///< empty unless stored
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;
  bool stored = false;  ///< content in the store (pinned) rather than copied into files/mods

  bool operator==(const ManifestEntry&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::ManifestEntry> {
  using T = fernwick::store::ManifestEntry;
  static constexpr std::string_view name = "ManifestEntry";
  static constexpr auto fields = std::tuple{
      field("path", &T::path), field("sha1", &T::sha1).defaulted(), field("size", &T::size),
      field("mtime_ms", &T::mtime_ms), field("stored", &T::stored)};
};

namespace fernwick::store {

/// A snapshot of an installation, kept as manifest.json in the snapshot's folder. The mod loader
/// and the linked modpack are the installation record's own records, read and written in their
/// forms (keys in their order), so a manifest that holds something else is refused whole.
struct Snapshot {
  std::string id;
  std::string installation_id;
  std::uint64_t created_at = 0;
  std::string reason;
  std::optional<std::string> label;
  std::string version;
  std::string version_type;
  std::optional<settings::Modloader> modloader;
  std::optional<LinkedModpack> linked_modpack;
  bool includes_saves = false;
  std::uint64_t size_bytes = 0;
  std::uint64_t mods_count = 0;
  std::vector<std::string> captured;
  std::vector<ManifestEntry> mod_manifest;

  bool operator==(const Snapshot&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::Snapshot> {
  using T = fernwick::store::Snapshot;
  static constexpr std::string_view name = "Snapshot";
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("installation_id", &T::installation_id),
                                            field("created_at", &T::created_at),
                                            field("reason", &T::reason),
                                            field("label", &T::label).defaulted(),
                                            field("version", &T::version),
                                            field("version_type", &T::version_type),
                                            field("modloader", &T::modloader).defaulted(),
                                            field("linked_modpack", &T::linked_modpack).defaulted(),
                                            field("includes_saves", &T::includes_saves).defaulted(),
                                            field("size_bytes", &T::size_bytes).defaulted(),
                                            field("mods_count", &T::mods_count).defaulted(),
                                            field("captured", &T::captured).defaulted(),
                                            field("mod_manifest", &T::mod_manifest).defaulted()};
};

namespace fernwick::store {

/// A snapshot as the listing shows it to the page: its manifest and the worlds a restore puts
/// back, the entries of the snapshot's saves copy by name. They are read from the copy at each
/// listing, never kept in the manifest.
struct ListedSnapshot : Snapshot {
  std::vector<std::string> worlds;

  bool operator==(const ListedSnapshot&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::ListedSnapshot> {
  using T = fernwick::store::ListedSnapshot;
  static constexpr std::string_view name = "ListedSnapshot";
  static constexpr auto fields =
      std::tuple_cat(fields_of_base<T>(Record<fernwick::store::Snapshot>::fields),
                     std::tuple{field("worlds", &T::worlds).defaulted()});
};

namespace fernwick::store {

/// The one field the pin rebuild reads of a manifest entry.
struct RebuiltEntry {
  std::string sha1;
};

/// The reduced reading of manifest.json with which a store rebuilds its snapshot pins.
struct RebuiltManifest {
  std::vector<RebuiltEntry> mod_manifest;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::RebuiltEntry> {
  using T = fernwick::store::RebuiltEntry;
  static constexpr std::string_view name = "RebuiltEntry";
  static constexpr auto fields = std::tuple{field("sha1", &T::sha1)};
};

template <>
struct fernwick::serde::Record<fernwick::store::RebuiltManifest> {
  using T = fernwick::store::RebuiltManifest;
  static constexpr std::string_view name = "RebuiltManifest";
  static constexpr auto fields = std::tuple{field("mod_manifest", &T::mod_manifest).defaulted()};
};

namespace fernwick::store {

/// The record of an update that can still be rolled back: pending.json of the installation's
/// snapshot folder.
struct PendingRollback {
  std::string installation_id;
  std::string installation_name;
  std::string snapshot_id;
  std::string modpack_name;
  std::optional<std::string> from_version;
  std::optional<std::string> to_version;
  std::uint64_t applied_at = 0;
  std::optional<std::uint64_t> crashed_at;
  std::optional<std::string> failure;

  bool operator==(const PendingRollback&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::PendingRollback> {
  using T = fernwick::store::PendingRollback;
  static constexpr std::string_view name = "PendingRollback";
  static constexpr auto fields = std::tuple{field("installation_id", &T::installation_id),
                                            field("installation_name", &T::installation_name),
                                            field("snapshot_id", &T::snapshot_id),
                                            field("modpack_name", &T::modpack_name),
                                            field("from_version", &T::from_version).defaulted(),
                                            field("to_version", &T::to_version).defaulted(),
                                            field("applied_at", &T::applied_at),
                                            field("crashed_at", &T::crashed_at).defaulted(),
                                            field("failure", &T::failure).defaulted()};
};
