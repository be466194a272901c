/*
 * Plain data exchanged between the release service, the updater and the page, followed by the
 * serde descriptions that tie each member to its outside name. The structs come first because a
 * description takes pointers to members and so needs the complete type. The strings in the
 * descriptions are the contract with the other side: a member can be renamed freely, a string
 * cannot. Their spelling is mixed, camelCase in some records and snake_case in others, so copy the
 * style of the record being changed.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::telemetry::updater {

/// One platform's file in a release record of the update endpoint.
struct PlatformFile {
  // Empty when the entry carries no address, so a reader must test it before use.
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

/// The update endpoint's release record.
struct ReleaseRecord {
  // The one member that is not optional, and the one field below without defaulted().
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // Keyed by platform name. An empty optional and an empty map are different states, and neither
  // offers a file.
  std::optional<std::map<std::string, PlatformFile>> platforms;
  // The same pair as in PlatformFile, but at the top level of the record, outside the platform
  // map.
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

/// The answer of check_for_update when an update exists.
struct UpdateInfo {
  std::string version;
  // The version that is running, sent along so the page can show both without a second command.
  std::string current_version;
  std::optional<std::string> notes;
};

/// The payload of `updater://progress`.
struct UpdateProgress {
  std::uint64_t downloaded = 0;
  // Test this before working out a share: with 512 downloaded, a length of 2048 gives 25 percent,
  // while an empty value gives none.
  std::optional<std::uint64_t> content_length;
};

/// One release of the release list.
struct LauncherRelease {
  std::string version;
  std::string channel;
  std::string notes;
  // The one optional member of a release, matched by the only defaulted() in its description.
  std::optional<std::string> pub_date;
};

/// One page of the release list.
struct LauncherReleasePage {
  std::vector<LauncherRelease> items;
  std::uint32_t page = 0;
  std::uint32_t page_count = 0;
  std::uint32_t total = 0;
};

}  // namespace fernwick::telemetry::updater

template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::PlatformFile> {
  using T = fernwick::telemetry::updater::PlatformFile;
  static constexpr std::string_view name = "PlatformFile";
  static constexpr auto fields =
      std::tuple{field("url", &T::url).defaulted(), field("signature", &T::signature).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::ReleaseRecord> {
  using T = fernwick::telemetry::updater::ReleaseRecord;
  static constexpr std::string_view name = "ReleaseRecord";
  // The field names equal the member names here, unlike in UpdateInfo and UpdateProgress.
  static constexpr auto fields = std::tuple{field("version", &T::version),
                                            field("notes", &T::notes).defaulted(),
                                            field("pub_date", &T::pub_date).defaulted(),
                                            field("platforms", &T::platforms).defaulted(),
                                            field("url", &T::url).defaulted(),
                                            field("signature", &T::signature).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::UpdateInfo> {
  using T = fernwick::telemetry::updater::UpdateInfo;
  static constexpr std::string_view name = "UpdateInfo";
  // current_version goes out as "currentVersion"; the page depends on that spelling.
  static constexpr auto fields =
      std::tuple{field("version", &T::version), field("currentVersion", &T::current_version),
                 field("notes", &T::notes)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::UpdateProgress> {
  using T = fernwick::telemetry::updater::UpdateProgress;
  static constexpr std::string_view name = "UpdateProgress";
  static constexpr auto fields =
      std::tuple{field("downloaded", &T::downloaded), field("contentLength", &T::content_length)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::LauncherRelease> {
  using T = fernwick::telemetry::updater::LauncherRelease;
  static constexpr std::string_view name = "LauncherRelease";
  static constexpr auto fields =
      std::tuple{field("version", &T::version), field("channel", &T::channel),
                 field("notes", &T::notes), field("pub_date", &T::pub_date).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::LauncherReleasePage> {
  using T = fernwick::telemetry::updater::LauncherReleasePage;
  static constexpr std::string_view name = "LauncherReleasePage";
  // page_count keeps its underscore here, although the request for a page spells its own argument
  // "pageSize".
  static constexpr auto fields =
      std::tuple{field("items", &T::items), field("page", &T::page),
                 field("page_count", &T::page_count), field("total", &T::total)};
};
