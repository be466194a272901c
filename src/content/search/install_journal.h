#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::content::search {

/// What one install of a project into a content folder leaves there once it is done: its file,
/// recorded with the origin below, and none of the project's other files. Written before the
/// file goes in and dropped once the folder holds that, so a launcher killed in between finishes
/// the install at its next start when the file is in place, and forgets it when it is not (the
/// folder is then as it was before).
struct InstallJournal {
  std::string installation_id;
  std::optional<std::string> content_type;
  std::string folder;  ///< the content folder when the install began
  std::string source;
  std::string project_id;
  std::string file_name;
  std::uint64_t size = 0;  ///< the file's size as its source publishes it; 0 for none
  std::optional<std::string> version_id;
  std::optional<std::string> version;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> author;

  bool operator==(const InstallJournal&) const = default;
};

}  // namespace fernwick::content::search

template <>
struct fernwick::serde::Record<fernwick::content::search::InstallJournal> {
  using T = fernwick::content::search::InstallJournal;
  static constexpr std::string_view name = "InstallJournal";
  static constexpr auto fields = std::tuple{field("installation_id", &T::installation_id),
                                            field("content_type", &T::content_type),
                                            field("folder", &T::folder),
                                            field("source", &T::source),
                                            field("project_id", &T::project_id),
                                            field("file_name", &T::file_name),
                                            field("size", &T::size),
                                            field("version_id", &T::version_id),
                                            field("version", &T::version),
                                            field("icon_url", &T::icon_url),
                                            field("website_url", &T::website_url),
                                            field("author", &T::author)};
};

namespace fernwick::content::search {

/// The key of the lock that runs the installs of one project into one folder one at a time.
std::string install_lock_key(const std::filesystem::path& folder, std::string_view project_id);

/// Where the journal of an install of the project into the folder is kept: one name per
/// folder and project, in the launcher's data folder.
std::filesystem::path install_journal_path(const std::filesystem::path& folder,
                                           std::string_view project_id);

/// Writes the journal through a flushed temporary file, so the name reaches the disk before the
/// install's file can. Every journal written is one the start reads whole (1 MiB): while it
/// would be longer, what only describes the file (`author`, `icon_url`, `website_url`,
/// `version`) is left out, the longest first; one still too long is not written. Throws Error.
void write_install_journal(const std::filesystem::path& file, const InstallJournal& journal);
/// Removes the journal once what it names is done; a failure is logged (the next start then
/// finds the folder already as the journal leaves it).
void drop_install_journal(const std::filesystem::path& file);

/// Records the journal's file with its origin in the folder's content cache. Never fails.
void record_installed_file(const std::filesystem::path& folder, const InstallJournal& journal);
/// Deletes the project's files in the folder other than the journal's, found by the origin the
/// cache records (switched-off files too): two versions of one mod keep the game from starting.
/// The folder is flushed after a removal. Answers whether any went. Throws Error from the first
/// file that cannot be deleted.
bool remove_other_versions(const std::filesystem::path& folder, const InstallJournal& journal);

/// Settles what a killed launcher left at `file`, if anything: with the journal's file whole in
/// its folder (of the published size, or not empty when none is published) the install is
/// finished (recorded, the project's other files removed); without it the journal is forgotten,
/// and so it is when the file there is of another size (bytes a power cut kept from the disk,
/// or a file of the player's), which is then left as it is with the project's other files. A
/// journal that does not read, or whose folder is no longer the installation's, is dropped.
/// Blocking; the caller holds the lock of the journal's install.
void settle_install_journal(const std::filesystem::path& file);

/// After the start: settles every journal a killed launcher left, each under the lock of its
/// install; one whose install the page has started meanwhile is that install's to settle. Files
/// at journals' names that do not read are removed, and told of in one warning ("Dropped {}
/// unusable install journals, the first {path}: {why}"), however many there are. Blocking.
void finish_installs_cut_short();

}  // namespace fernwick::content::search
