/*
 * Declares the plain structs that CurseForge answers are read into, and for each a serde Record
 * that ties JSON keys to its members. The namespace is closed and reopened around the Records
 * because a template may be specialised only from a namespace that encloses it. Small records
 * stand before those that nest them, from links and authors up to projects, files and the response
 * envelopes. A new member needs an entry in its `fields` tuple too, or it keeps its initial value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"

// The CurseForge API's answers as the launcher reads them, with the service's own keys. Keys
// the records do not name are skipped; a null is refused wherever a key is not optional.

namespace fernwick::content::providers::curseforge {

// Comes with project searches and file lists; fetch_curseforge_files() drops it and hands on the
// files alone.
struct CurseForgePagination {
  std::int32_t index = 0;
  std::int32_t page_size = 0;
  std::int32_t result_count = 0;
  std::int32_t total_count = 0;
};

}  // namespace fernwick::content::providers::curseforge

// `field` needs no qualification here, since the body of a specialisation is looked up in serde,
// the template's own namespace. The keys are the service's camelCase spelling, so "pageSize" fills
// page_size; a member may be renamed, but its key must stay.
template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgePagination> {
  using T = fernwick::content::providers::curseforge::CurseForgePagination;
  static constexpr std::string_view name = "CurseForgePagination";
  static constexpr auto fields =
      std::tuple{field("index", &T::index), field("pageSize", &T::page_size),
                 field("resultCount", &T::result_count), field("totalCount", &T::total_count)};
};

namespace fernwick::content::providers::curseforge {

struct CurseForgeLinks {
  // Optional, so a project whose address is null can still be read.
  std::optional<std::string> website_url;
};

struct CurseForgeAuthor {
  std::int64_t id = 0;
  std::string name;
};

/// A category as listed inside a project.
struct CurseForgeModCategory {
  std::int64_t id = 0;
  std::string name;
  std::string slug;
  // Defaulted in the Record; the initial 0 is none of the classes that curseforge_class_id()
  // gives.
  std::int64_t class_id = 0;
  std::int64_t parent_category_id = 0;
};

// Each address is optional on its own, so a logo may be present with neither; test the one you
// use.
struct CurseForgeLogo {
  std::optional<std::string> thumbnail_url;
  std::optional<std::string> url;
};

// Both addresses can be null here too, so a list with entries does not prove that there is a
// picture to show.
struct CurseForgeScreenshot {
  std::optional<std::string> url;
  std::optional<std::string> thumbnail_url;
};

}  // namespace fernwick::content::providers::curseforge

// Stands ahead of the CurseForgeMod Record that nests it: an explicit specialisation must be
// declared before the first use that would instantiate the general template.
template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeLinks> {
  using T = fernwick::content::providers::curseforge::CurseForgeLinks;
  static constexpr std::string_view name = "CurseForgeLinks";
  static constexpr auto fields = std::tuple{field("websiteUrl", &T::website_url)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeAuthor> {
  using T = fernwick::content::providers::curseforge::CurseForgeAuthor;
  static constexpr std::string_view name = "CurseForgeAuthor";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("name", &T::name)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeModCategory> {
  using T = fernwick::content::providers::curseforge::CurseForgeModCategory;
  static constexpr std::string_view name = "CurseForgeModCategory";
  // Only the class and parent ids are defaulted; id, name and slug are neither defaulted nor
  // optional, so a null there is refused.
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("name", &T::name), field("slug", &T::slug),
                 field("classId", &T::class_id).defaulted(),
                 field("parentCategoryId", &T::parent_category_id).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeLogo> {
  using T = fernwick::content::providers::curseforge::CurseForgeLogo;
  static constexpr std::string_view name = "CurseForgeLogo";
  static constexpr auto fields =
      std::tuple{field("thumbnailUrl", &T::thumbnail_url), field("url", &T::url)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeScreenshot> {
  using T = fernwick::content::providers::curseforge::CurseForgeScreenshot;
  static constexpr std::string_view name = "CurseForgeScreenshot";
  static constexpr auto fields =
      std::tuple{field("url", &T::url), field("thumbnailUrl", &T::thumbnail_url)};
};

namespace fernwick::content::providers::curseforge {

/// One project (mod, resource pack, shader pack or modpack).
struct CurseForgeMod {
  std::int64_t id = 0;
  std::string name;
  std::string slug;
  std::string summary;
  std::int64_t download_count = 0;
  std::int64_t thumbs_up_count = 0;
  // Two levels can be missing: the logo itself and each address inside it.
  std::optional<CurseForgeLogo> logo;
  std::vector<CurseForgeAuthor> authors;
  // Not optional although its only member is, so the service has to send an object even for a
  // project without a page address.
  CurseForgeLinks links;
  std::vector<CurseForgeModCategory> categories;
  // Kept as the service's text; reading the record does not turn it into a time.
  std::string date_modified;
  std::vector<CurseForgeScreenshot> screenshots;
};

}  // namespace fernwick::content::providers::curseforge

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeMod> {
  using T = fernwick::content::providers::curseforge::CurseForgeMod;
  static constexpr std::string_view name = "CurseForgeMod";
  // `logo` is the one optional member and `screenshots` the one defaulted field; a null for
  // authors, links or categories is refused.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("name", &T::name),
                                            field("slug", &T::slug),
                                            field("summary", &T::summary),
                                            field("downloadCount", &T::download_count),
                                            field("thumbsUpCount", &T::thumbs_up_count),
                                            field("logo", &T::logo),
                                            field("authors", &T::authors),
                                            field("links", &T::links),
                                            field("categories", &T::categories),
                                            field("dateModified", &T::date_modified),
                                            field("screenshots", &T::screenshots).defaulted()};
};

namespace fernwick::content::providers::curseforge {

/// The file's relation to another project; 3 is a required dependency.
struct CurseForgeFileDependency {
  // Turned into text for the dependency lookup, so 1234 is looked up as project "1234".
  std::int64_t mod_id = 0;
  // required_dependencies() keeps only 3; an install ignores every other relation.
  std::int32_t relation_type = 0;
};

/// One published digest of a file; algorithm 1 is SHA-1, 2 is MD5.
struct CurseForgeFileHash {
  std::string value;
  // published_digest() takes only algorithm 1, so a file with just an MD5 counts as having no
  // digest.
  std::int32_t algo = 0;
};

}  // namespace fernwick::content::providers::curseforge

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeFileDependency> {
  using T = fernwick::content::providers::curseforge::CurseForgeFileDependency;
  static constexpr std::string_view name = "CurseForgeFileDependency";
  static constexpr auto fields =
      std::tuple{field("modId", &T::mod_id), field("relationType", &T::relation_type)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeFileHash> {
  using T = fernwick::content::providers::curseforge::CurseForgeFileHash;
  static constexpr std::string_view name = "CurseForgeFileHash";
  static constexpr auto fields = std::tuple{field("value", &T::value), field("algo", &T::algo)};
};

namespace fernwick::content::providers::curseforge {

/// One downloadable file of a project. No `downloadUrl` marks a file that other programs may
/// not download.
struct CurseForgeFile {
  std::int64_t id = 0;
  // When null, version lists show file_name instead, while an install passes the null on in its
  // InstalledFile.
  std::optional<std::string> display_name;
  // Installs look for this name in the content folder, so another file that already has it counts
  // as this one installed.
  std::string file_name;
  // A null ends the install of a main file with the restricted marker, but only skips a
  // dependency.
  std::optional<std::string> download_url;
  // Given to the install's hook as the published size and to the download as the file's size.
  std::uint64_t file_length = 0;
  // pick_file() prefers 1; version lists show 2 as beta and anything else as alpha, so the initial
  // 0 would read as alpha.
  std::int32_t release_type = 0;
  // Holds game versions and loader names side by side; curseforge_files_to_versions() parts them
  // by their first character.
  std::vector<std::string> game_versions;
  std::vector<CurseForgeFileDependency> dependencies;
  // A null and an empty list end the same way, with no digest for the download.
  std::optional<std::vector<CurseForgeFileHash>> hashes;
};

}  // namespace fernwick::content::providers::curseforge

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeFile> {
  using T = fernwick::content::providers::curseforge::CurseForgeFile;
  static constexpr std::string_view name = "CurseForgeFile";
  // `gameVersions` and `dependencies` are plain lists, so a file that has none must come with an
  // empty list; a null is refused. Only `displayName`, `downloadUrl` and `hashes` may be null.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("displayName", &T::display_name),
                                            field("fileName", &T::file_name),
                                            field("downloadUrl", &T::download_url),
                                            field("fileLength", &T::file_length),
                                            field("releaseType", &T::release_type),
                                            field("gameVersions", &T::game_versions),
                                            field("dependencies", &T::dependencies),
                                            field("hashes", &T::hashes)};
};

namespace fernwick::content::providers::curseforge {

/// One entry of the game's category list.
struct CurseForgeCategory {
  // 32 bits wide, while the category ids listed inside a project have 64, so widen this one when
  // comparing the two.
  std::int32_t id = 0;
  std::int64_t game_id = 0;
  std::string name;
  std::string slug;
  std::string url;
  std::string icon_url;
  std::string date_modified;
  // Marks an entry that is itself a class; categories_of_class() leaves it out even when both of
  // its ids match.
  bool is_class = false;
  // Equal to parent_category_id for a top-level category; a deeper one keeps the class here but
  // names another category as its parent.
  std::int64_t class_id = 0;
  std::int64_t parent_category_id = 0;
  std::int64_t display_index = 0;
};

}  // namespace fernwick::content::providers::curseforge

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeCategory> {
  using T = fernwick::content::providers::curseforge::CurseForgeCategory;
  static constexpr std::string_view name = "CurseForgeCategory";
  // With the initial 0 for `classId` or `parentCategoryId` an entry stays out of the lists the
  // provider builds, because the class ids it asks for are 6, 12, 4471 and 6552.
  static constexpr auto fields =
      std::tuple{field("id", &T::id),
                 field("gameId", &T::game_id),
                 field("name", &T::name),
                 field("slug", &T::slug),
                 field("url", &T::url),
                 field("iconUrl", &T::icon_url),
                 field("dateModified", &T::date_modified),
                 field("isClass", &T::is_class).defaulted(),
                 field("classId", &T::class_id).defaulted(),
                 field("parentCategoryId", &T::parent_category_id).defaulted(),
                 field("displayIndex", &T::display_index)};
};

namespace fernwick::content::providers::curseforge {

// The payload sits under "data"; the category loader moves the list out and drops this wrapper.
// There is no pagination member, so the answer is taken as the whole list.
struct CfCategoriesResponse {
  std::vector<CurseForgeCategory> data;
};

// Neither member is optional, so a search without hits still needs an empty list and a pagination
// object; a null for either is refused.
struct CurseForgeSearchResponse {
  std::vector<CurseForgeMod> data;
  CurseForgePagination pagination;
};

// The same envelope around files, used for a project's file list.
struct CurseForgeFilesResponse {
  std::vector<CurseForgeFile> data;
  CurseForgePagination pagination;
};

// `data` is a single object here, not a list, so the file list's envelope could not read this
// answer.
struct CurseForgeFileResponse {
  CurseForgeFile data;
};

// A list of files like CurseForgeFilesResponse, but with no pagination member to fill.
struct CfBatchFilesResponse {
  std::vector<CurseForgeFile> data;
};

}  // namespace fernwick::content::providers::curseforge

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CfCategoriesResponse> {
  using T = fernwick::content::providers::curseforge::CfCategoriesResponse;
  static constexpr std::string_view name = "CfCategoriesResponse";
  static constexpr auto fields = std::tuple{field("data", &T::data)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeSearchResponse> {
  using T = fernwick::content::providers::curseforge::CurseForgeSearchResponse;
  static constexpr std::string_view name = "CurseForgeSearchResponse";
  static constexpr auto fields =
      std::tuple{field("data", &T::data), field("pagination", &T::pagination)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeFilesResponse> {
  using T = fernwick::content::providers::curseforge::CurseForgeFilesResponse;
  static constexpr std::string_view name = "CurseForgeFilesResponse";
  static constexpr auto fields =
      std::tuple{field("data", &T::data), field("pagination", &T::pagination)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CurseForgeFileResponse> {
  using T = fernwick::content::providers::curseforge::CurseForgeFileResponse;
  static constexpr std::string_view name = "CurseForgeFileResponse";
  static constexpr auto fields = std::tuple{field("data", &T::data)};
};

template <>
struct fernwick::serde::Record<fernwick::content::providers::curseforge::CfBatchFilesResponse> {
  using T = fernwick::content::providers::curseforge::CfBatchFilesResponse;
  static constexpr std::string_view name = "CfBatchFilesResponse";
  static constexpr auto fields = std::tuple{field("data", &T::data)};
};
