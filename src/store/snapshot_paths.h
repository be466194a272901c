#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::store {

/// The modpack lock file of a game folder, which a snapshot keeps beside the copied files.
inline constexpr std::string_view kModpackLockFile = ".fernwick-modpack.json";

/// The folder name that stands for an installation under the data directory's "snapshots" (and
/// "staging"): the id with every character other than a Unicode letter or digit, space, "(",
/// ")", "-" or "_" replaced by "_", trimmed of white space, then "-" and the 32-bit FNV-1a hash
/// of the id's UTF-8 bytes as eight lower-case hexadecimal digits.
std::string installation_folder_key(std::string_view installation_id);

/// The pin key of one snapshot in every store.
std::string snapshot_pin_key(std::string_view installation_id, std::string_view snapshot_id);

/// "mods", "config", "defaultconfigs", "kubejs", "scripts", "saves" when included, then the
/// first non-empty component of each extra path not yet listed (".", ".." and, without saves,
/// "saves" never).
std::vector<std::string> snapshot_capture_list(const std::vector<std::string>& extra_paths,
                                               bool include_saves);

/// The worlds of a snapshot whose copied files are in `files`: the names of the folders and
/// files directly in its saves copy, sorted; links are never copied into a snapshot, so none
/// counts. Empty when the snapshot holds no saves.
std::vector<std::filesystem::path> snapshot_worlds(const std::filesystem::path& files);
/// The same worlds as text for the page (bytes that are not UTF-8 as U+FFFD).
std::vector<std::string> snapshot_world_names(const std::filesystem::path& files);

/// Where the snapshots of the installations live.
class SnapshotPaths {
 public:
  explicit SnapshotPaths(std::filesystem::path snapshots_root) : root_(std::move(snapshots_root)) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path installation_dir(std::string_view installation_id) const;
  /// The folder of one snapshot; the id must have passed is_plain_name.
  std::filesystem::path snapshot_dir(std::string_view installation_id,
                                     std::string_view snapshot_id) const;
  std::filesystem::path pending_file(std::string_view installation_id) const;
  /// The journal of a restore of the installation while it runs.
  std::filesystem::path restore_journal(std::string_view installation_id) const;

 private:
  std::filesystem::path root_;
};

}  // namespace fernwick::store
