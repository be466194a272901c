/*
 * Pairs each plain struct for a Modrinth answer with a Record specialization that ties JSON keys
 * to members. The catalogue, search and version code ask for these types, or vectors of them, and
 * turn what arrives into the launcher's own records. Types that are held by others come first:
 * mods before the search page, hashes before files, files and dependencies before versions. The
 * namespace is closed around each specialization because a template of `fernwick::serde` cannot be
 * specialized from inside a sibling namespace.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"

// The Modrinth API's answers as the launcher reads them, with the service's own keys. Keys the
// records do not name are skipped; every list must be present.

namespace fernwick::content::providers::modrinth {

/// One project of a search page.
struct ModrinthMod {
  // Becomes the hit's id and the last part of its website address.
  std::string project_id;
  // The hit does not take this value: modrinth_hit uses the project type that was searched for.
  std::string project_type;
  std::string slug;
  std::string author;
  // Leading Unicode white space is dropped when the hit is built; the record keeps the text as it
  // came.
  std::string title;
  std::string description;
  // Handed on as the hit's `loader` list, since loader names stand among the categories.
  std::vector<std::string> categories;
  std::vector<std::string> display_categories;
  std::vector<std::string> versions;
  // Starts at zero, as the other numbers do, so that a default-constructed record has no
  // indeterminate values.
  std::int64_t downloads = 0;
  std::int32_t follows = 0;
  std::string icon_url;
  std::string date_created;
  // The date a hit shows; it is passed on as text and is not parsed here.
  std::string date_modified;
  std::string latest_version;
  std::string license;
  std::string client_side;
  std::string server_side;
  // The order matters: the first image stands in when there is no featured one.
  std::vector<std::string> gallery;
  // Takes precedence over `gallery` when present.
  std::optional<std::string> featured_gallery;
  // Optional, so that a project without a colour can be told from one whose colour is 0.
  std::optional<std::int32_t> color;
};

}  // namespace fernwick::content::providers::modrinth

// The keys are literals bound to member pointers, so renaming a C++ member leaves the JSON key as
// it is. A new member takes part once it has an entry in this tuple. The specialization must be
// seen before any code that would instantiate Record for the type, which is why it follows the
// struct directly.
template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthMod> {
  using T = fernwick::content::providers::modrinth::ModrinthMod;
  static constexpr std::string_view name = "ModrinthMod";
  static constexpr auto fields = std::tuple{field("project_id", &T::project_id),
                                            field("project_type", &T::project_type),
                                            field("slug", &T::slug),
                                            field("author", &T::author),
                                            field("title", &T::title),
                                            field("description", &T::description),
                                            field("categories", &T::categories),
                                            field("display_categories", &T::display_categories),
                                            field("versions", &T::versions),
                                            field("downloads", &T::downloads),
                                            field("follows", &T::follows),
                                            field("icon_url", &T::icon_url),
                                            field("date_created", &T::date_created),
                                            field("date_modified", &T::date_modified),
                                            field("latest_version", &T::latest_version),
                                            field("license", &T::license),
                                            field("client_side", &T::client_side),
                                            field("server_side", &T::server_side),
                                            field("gallery", &T::gallery),
                                            field("featured_gallery", &T::featured_gallery),
                                            field("color", &T::color)};
};

namespace fernwick::content::providers::modrinth {

/// One page of search results.
struct ModrinthProjects {
  // Kept in the service's order, which modrinth_search preserves when it converts the hits.
  std::vector<ModrinthMod> hits;
  // The position the service reports, which goes into the page's pagination in place of the
  // requested offset.
  std::int32_t offset = 0;
  // The page size the service reports; it may be larger than the number of `hits`, for instance on
  // a last page.
  std::int32_t limit = 0;
  // Counts the matches of the whole search, not those on this page.
  std::int32_t total_hits = 0;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthProjects> {
  using T = fernwick::content::providers::modrinth::ModrinthProjects;
  static constexpr std::string_view name = "ModrinthProjects";
  static constexpr auto fields =
      std::tuple{field("hits", &T::hits), field("offset", &T::offset), field("limit", &T::limit),
                 field("total_hits", &T::total_hits)};
};

namespace fernwick::content::providers::modrinth {

/// One category tag; `header` is "categories" for the ones the page searches by, "loader" for
/// the entries made from loaders. The only Modrinth record the launcher also writes.
struct ModrinthCategory {
  // Absent and empty are different values here: an absent icon is written to the cache file as
  // null. Entries made from loaders carry a value, because a loader's icon is a plain string.
  std::optional<std::string> icon;
  std::string name;
  // Holds a single type, so a tag that serves several project types needs one entry for each.
  std::string project_type;
  // Tells real categories from loader entries that share the same project type;
  // filter_categories_by_type compares it exactly.
  std::string header;

  // Compares member by member, so an absent icon equals another absent icon but not an empty
  // string.
  bool operator==(const ModrinthCategory&) const = default;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthCategory> {
  using T = fernwick::content::providers::modrinth::ModrinthCategory;
  static constexpr std::string_view name = "ModrinthCategory";
  // This order is not the order in the cache file, whose text is made through a value tree with
  // sorted keys.
  static constexpr auto fields =
      std::tuple{field("icon", &T::icon), field("name", &T::name),
                 field("project_type", &T::project_type), field("header", &T::header)};
};

namespace fernwick::content::providers::modrinth {

/// One loader tag.
struct ModrinthLoader {
  std::string icon;
  std::string name;
  // Each type yields one catalogue entry: a loader listing "mod" and "modpack" adds two, and one
  // with an empty list adds none.
  std::vector<std::string> supported_project_types;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthLoader> {
  using T = fernwick::content::providers::modrinth::ModrinthLoader;
  static constexpr std::string_view name = "ModrinthLoader";
  static constexpr auto fields =
      std::tuple{field("icon", &T::icon), field("name", &T::name),
                 field("supported_project_types", &T::supported_project_types)};
};

namespace fernwick::content::providers::modrinth {

/// The digests of a version file; further algorithms are skipped.
struct ModrinthModVersionFileHashes {
  // Preferred by published_digest; an empty string there counts as no digest.
  std::string sha1;
  // Used for checking when `sha1` is empty.
  std::string sha512;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<
    fernwick::content::providers::modrinth::ModrinthModVersionFileHashes> {
  using T = fernwick::content::providers::modrinth::ModrinthModVersionFileHashes;
  static constexpr std::string_view name = "ModrinthModVersionFileHashes";
  // An algorithm is read once it has both a member and an entry here; published_digest must also
  // be taught to choose it.
  static constexpr auto fields = std::tuple{field("sha1", &T::sha1), field("sha512", &T::sha512)};
};

namespace fernwick::content::providers::modrinth {

/// One file of a version.
struct ModrinthModVersionFile {
  ModrinthModVersionFileHashes hashes;
  std::string url;
  std::string filename;
  // More than one file, or none, may carry this mark. choose_file takes the first marked one and
  // otherwise the first of the list.
  bool primary = false;
  // Unsigned and 64 bits wide, so sizes above 4 GiB fit.
  std::uint64_t size = 0;
  std::optional<std::string> file_type;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthModVersionFile> {
  using T = fernwick::content::providers::modrinth::ModrinthModVersionFile;
  static constexpr std::string_view name = "ModrinthModVersionFile";
  // `hashes` is itself a record, so its digests are read from a nested object through the
  // specialization above.
  static constexpr auto fields = std::tuple{
      field("hashes", &T::hashes),   field("url", &T::url),   field("filename", &T::filename),
      field("primary", &T::primary), field("size", &T::size), field("file_type", &T::file_type)};
};

namespace fernwick::content::providers::modrinth {

/// One dependency of a version; every value may be absent.
struct ModrinthDependencies {
  // A dependency can name a version, a project, both or neither, so test each value before using
  // it.
  std::optional<std::string> version_id;
  std::optional<std::string> project_id;
  std::optional<std::string> file_name;
  std::optional<std::string> dependency_type;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthDependencies> {
  using T = fernwick::content::providers::modrinth::ModrinthDependencies;
  static constexpr std::string_view name = "ModrinthDependencies";
  static constexpr auto fields =
      std::tuple{field("version_id", &T::version_id), field("project_id", &T::project_id),
                 field("file_name", &T::file_name), field("dependency_type", &T::dependency_type)};
};

namespace fernwick::content::providers::modrinth {

/// One published version of a project.
struct ModrinthProjectVersion {
  // When absent, modrinth_versions_to_entries lists the version under `version_number` instead.
  std::optional<std::string> id;
  std::string project_id;
  std::string author_id;
  bool featured = false;
  std::string name;
  std::string version_number;
  std::string changelog;
  std::optional<std::string> changelog_url;
  // Carried as text into the modpack entry's `date`; choose_version relies on the order of the
  // list and does not compare dates.
  std::string date_published;
  std::int64_t downloads = 0;
  // choose_version looks for exactly "release"; any other text counts as not being a release.
  std::string version_type;
  std::string status;
  std::optional<std::string> requested_status;
  // May be empty, in which case choose_file answers a null pointer.
  std::vector<ModrinthModVersionFile> files;
  std::vector<ModrinthDependencies> dependencies;
  // A version can support several game versions, and the modpack entry receives the whole list.
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
};

}  // namespace fernwick::content::providers::modrinth

template <>
struct fernwick::serde::Record<fernwick::content::providers::modrinth::ModrinthProjectVersion> {
  using T = fernwick::content::providers::modrinth::ModrinthProjectVersion;
  static constexpr std::string_view name = "ModrinthProjectVersion";
  // `id` is bound to an optional member while `project_id` is bound to a plain string, so code
  // that reads a version has to handle a missing id of its own.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("project_id", &T::project_id),
                                            field("author_id", &T::author_id),
                                            field("featured", &T::featured),
                                            field("name", &T::name),
                                            field("version_number", &T::version_number),
                                            field("changelog", &T::changelog),
                                            field("changelog_url", &T::changelog_url),
                                            field("date_published", &T::date_published),
                                            field("downloads", &T::downloads),
                                            field("version_type", &T::version_type),
                                            field("status", &T::status),
                                            field("requested_status", &T::requested_status),
                                            field("files", &T::files),
                                            field("dependencies", &T::dependencies),
                                            field("game_versions", &T::game_versions),
                                            field("loaders", &T::loaders)};
};
