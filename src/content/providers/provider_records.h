/*
 * Holds the records that content sources and the page exchange, independent of which source is
 * used. A request goes in, and a search page comes back with its hits and pagination; categories,
 * installed files, newer versions and modpack versions are the results of the other operations.
 * Types with a Record specialization can be turned to and from JSON by their listed keys, while
 * the search request and the installed file have none here. The structs own their data, so they
 * can be moved through coroutines freely.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"

namespace fernwick::content::providers {

/// One search as the page asks it of a content source; each source uses the fields it knows.
struct ModificationSearchRequest {
  // For Modrinth this forms its own facet group and is copied into each hit.
  std::string project_type;
  // Counts results to skip, not pages: the third page of 20 starts at 40.
  std::uint64_t offset = 0;
  std::uint64_t page_size = 0;
  // Absent means no text filter; an empty string is still sent to Modrinth as a query.
  std::optional<std::string> search_filter;
  // May hold several versions separated by commas, of which a Modrinth project has to match one.
  std::optional<std::string> game_version;
  // Compared without regard to case on Modrinth, where a name outside the four known loaders is
  // ignored.
  std::optional<std::string> modloader;
  // Passed to Modrinth unchanged as its `index` parameter, so it must be a value the source
  // understands.
  std::optional<std::string> sort;
  // On Modrinth each entry becomes a group of its own, so a project must match all of them.
  std::vector<std::string> categories;
  // Written without a leading "!"; the Modrinth search adds it.
  std::vector<std::string> excluded_categories;
};

/// Where a page lies in the whole result; `total_count` counts results at the source.
struct SearchPagination {
  // Signed and 32 bits wide like the numbers in Modrinth's answer, although the request's offset
  // is unsigned and 64 bits wide.
  std::int32_t offset = 0;
  std::int32_t page_size = 0;
  std::int32_t total_count = 0;

  // Defaulted comparison takes in each member, so a field added later is compared without further
  // work.
  bool operator==(const SearchPagination&) const = default;
};

}  // namespace fernwick::content::providers

// Stands outside the namespace of the struct, since Record belongs to `fernwick::serde`. The tuple
// names keys and members in pairs, and a member without an entry is not part of the JSON.
template <>
struct fernwick::serde::Record<fernwick::content::providers::SearchPagination> {
  using T = fernwick::content::providers::SearchPagination;
  static constexpr std::string_view name = "SearchPagination";
  static constexpr auto fields =
      std::tuple{field("offset", &T::offset), field("page_size", &T::page_size),
                 field("total_count", &T::total_count)};
};

namespace fernwick::content::providers {

/// A category shown with a hit, with its icon; `icon_type` is "Url", "File" or "Svg".
struct HitCategory {
  std::string name;
  std::string icon;
  // Says how `icon` is to be understood, so the two have to be set together.
  std::string icon_type;

  bool operator==(const HitCategory&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::HitCategory> {
  using T = fernwick::content::providers::HitCategory;
  static constexpr std::string_view name = "HitCategory";
  static constexpr auto fields = std::tuple{field("name", &T::name), field("icon", &T::icon),
                                            field("icon_type", &T::icon_type)};
};

namespace fernwick::content::providers {

/// One downloadable file of a hit.
struct ModificationFile {
  std::string id;
  // Optional because a file can be listed without an address; check it before starting a download.
  std::optional<std::string> download_url;
  std::string file_name;
  // In the same unsigned 64-bit type as the size of a Modrinth version file.
  std::uint64_t file_size = 0;
  std::vector<std::string> versions;
  std::vector<std::string> loader;

  bool operator==(const ModificationFile&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::ModificationFile> {
  using T = fernwick::content::providers::ModificationFile;
  static constexpr std::string_view name = "ModificationFile";
  // The keys `versions` and `loader` also occur in a hit, where they describe the whole project
  // and not one file.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("download_url", &T::download_url),
                                            field("file_name", &T::file_name),
                                            field("file_size", &T::file_size),
                                            field("versions", &T::versions),
                                            field("loader", &T::loader)};
};

namespace fernwick::content::providers {

/// One project found by a search, whichever source found it.
struct ModificationHit {
  // The source's own project id; on Modrinth it comes from `project_id`, not from the slug.
  std::string id;
  std::string name;
  std::string slug;
  // On Modrinth this is the type searched for, which also forms part of `website_url`.
  std::string project_type;
  std::string description;
  std::string icon_url;
  std::string author;
  std::int64_t downloads = 0;
  // Wider than Modrinth's 32-bit count, which converts without loss.
  std::int64_t follows = 0;
  std::string website_url;
  std::string date;
  // Categories with icons; Modrinth hits leave this empty and give their category names in
  // `loader`.
  std::vector<HitCategory> categories;
  std::vector<std::string> versions;
  /// The project's category names at the source (loader names among them on Modrinth).
  std::vector<std::string> loader;
  // Absent when the project has no image to show, so it needs a check before use.
  std::optional<std::string> featured_gallery;
  std::vector<ModificationFile> files;
  // Hits within a hit are possible because std::vector accepts an element type that is still
  // incomplete at this point; a direct member of the same type would not compile.
  std::vector<ModificationHit> dependencies;

  // Goes through `dependencies` as well, so the cost of a comparison grows with the whole tree of
  // hits.
  bool operator==(const ModificationHit&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::ModificationHit> {
  using T = fernwick::content::providers::ModificationHit;
  static constexpr std::string_view name = "ModificationHit";
  // Refers to its own type through `dependencies`, so a hit is written as nested objects as deep
  // as the dependencies go.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("name", &T::name),
                                            field("slug", &T::slug),
                                            field("project_type", &T::project_type),
                                            field("description", &T::description),
                                            field("icon_url", &T::icon_url),
                                            field("author", &T::author),
                                            field("downloads", &T::downloads),
                                            field("follows", &T::follows),
                                            field("website_url", &T::website_url),
                                            field("date", &T::date),
                                            field("categories", &T::categories),
                                            field("versions", &T::versions),
                                            field("loader", &T::loader),
                                            field("featured_gallery", &T::featured_gallery),
                                            field("files", &T::files),
                                            field("dependencies", &T::dependencies)};
};

namespace fernwick::content::providers {

/// One page of search results, as the source returned it.
struct ModificationSearchPage {
  // May hold fewer hits than `pagination.page_size`; use the size of this list to count what is on
  // the page.
  std::vector<ModificationHit> mods;
  SearchPagination pagination;

  bool operator==(const ModificationSearchPage&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::ModificationSearchPage> {
  using T = fernwick::content::providers::ModificationSearchPage;
  static constexpr std::string_view name = "ModificationSearchPage";
  static constexpr auto fields =
      std::tuple{field("mods", &T::mods), field("pagination", &T::pagination)};
};

namespace fernwick::content::providers {

/// One category a source offers for a project type; the page searches by its `id`.
struct ModificationCategory {
  // Goes back into a request's `categories` when the user picks it. Modrinth categories have the
  // same text here and in `name`.
  std::string id;
  std::string name;

  bool operator==(const ModificationCategory&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::ModificationCategory> {
  using T = fernwick::content::providers::ModificationCategory;
  static constexpr std::string_view name = "ModificationCategory";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("name", &T::name)};
};

namespace fernwick::content::providers {

/// The file an install placed in its folder.
struct InstalledFile {
  // This record also travels inside DependencyDownloadError, so an installed main file can be
  // recorded even when a dependency failed.
  std::string file_name;
  // Optional, so a caller must be ready for an install that does not know its version.
  std::optional<std::string> version_id;
  std::optional<std::string> version;

  bool operator==(const InstalledFile&) const = default;
};

/// A newer version of an installed project.
struct AvailableVersion {
  // Not optional, unlike in InstalledFile: having no newer version is expressed by an empty
  // optional around the whole record.
  std::string version_id;
  std::string version;

  bool operator==(const AvailableVersion&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::AvailableVersion> {
  using T = fernwick::content::providers::AvailableVersion;
  static constexpr std::string_view name = "AvailableVersion";
  static constexpr auto fields =
      std::tuple{field("version_id", &T::version_id), field("version", &T::version)};
};

namespace fernwick::content::providers {

/// One published version of a modpack as the page lists them, the same for every source.
struct ModpackVersionEntry {
  // For Modrinth this can be the version number, when the version came without an id, so it need
  // not differ from `version_number`.
  std::string id;
  std::string name;
  std::string version_number;
  // The source's own word, such as "release" on Modrinth, copied without translation.
  std::string version_type;
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  // Text as the source gave it; on Modrinth it is the publishing date.
  std::string date;

  bool operator==(const ModpackVersionEntry&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::ModpackVersionEntry> {
  using T = fernwick::content::providers::ModpackVersionEntry;
  static constexpr std::string_view name = "ModpackVersionEntry";
  // Both lists are written in the order the source gave them, since conversion copies them
  // unsorted.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("name", &T::name),
                                            field("version_number", &T::version_number),
                                            field("version_type", &T::version_type),
                                            field("game_versions", &T::game_versions),
                                            field("loaders", &T::loaders),
                                            field("date", &T::date)};
};
