/*
 * Describes the version JSON as nested plain structs, from the file down through its libraries to
 * their rules and the OS part of a rule. Each struct is followed by a serde Record specialization
 * that pairs JSON keys with its members. The namespace is closed and reopened around each
 * specialization, and the inner types come first, so an outer struct's field list refers to types
 * already described.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"
#include "serde/value.h"

namespace fernwick::import::legacy {

struct LegacyOsRule {
  std::optional<std::string> name;
};

}  // namespace fernwick::import::legacy

template <>
struct fernwick::serde::Record<fernwick::import::legacy::LegacyOsRule> {
  using T = fernwick::import::legacy::LegacyOsRule;
  // This string stands on its own: renaming the struct does not change it.
  static constexpr std::string_view name = "OsRestriction";
  static constexpr auto fields = std::tuple{field("name", &T::name)};
};

namespace fernwick::import::legacy {

struct LegacyRule {
  std::optional<std::string> action;
  std::optional<LegacyOsRule> os;
};

}  // namespace fernwick::import::legacy

template <>
struct fernwick::serde::Record<fernwick::import::legacy::LegacyRule> {
  using T = fernwick::import::legacy::LegacyRule;
  static constexpr std::string_view name = "Rule";
  static constexpr auto fields = std::tuple{field("action", &T::action), field("os", &T::os)};
};

namespace fernwick::import::legacy {

struct LegacyLibrary {
  std::string name;
  std::optional<std::string> type;
  std::optional<bool> mod;
  // Filled from the key downloadOnly; the field list below carries the JSON spelling, so the
  // member can be renamed without touching the format.
  std::optional<bool> download_only;
  std::optional<std::vector<LegacyRule>> rules;  ///< none and empty differ
  std::optional<serde::Value> natives;           ///< any JSON value, uninterpreted
};

}  // namespace fernwick::import::legacy

template <>
struct fernwick::serde::Record<fernwick::import::legacy::LegacyLibrary> {
  using T = fernwick::import::legacy::LegacyLibrary;
  static constexpr std::string_view name = "Library";
  // The name is marked defaulted because it is a plain string, with no state of its own for a
  // missing key as the optional members have.
  static constexpr auto fields = std::tuple{field("name", &T::name).defaulted(),
                                            field("type", &T::type),
                                            field("mod", &T::mod),
                                            field("downloadOnly", &T::download_only),
                                            field("rules", &T::rules),
                                            field("natives", &T::natives)};
};

namespace fernwick::import::legacy {

/// A version file of the legacy launcher (versions/<id>/<id>.json) as far as the import reads it.
struct LegacyVersionFile {
  std::optional<std::string> inherits_from;
  std::optional<std::string> family;
  std::optional<std::string> jar;
  std::optional<std::string> type;
  std::optional<std::string> modpack;
  // Three states: absent, false and true. Reading it with a fallback value merges absent with one
  // of the other two.
  std::optional<bool> mod_list_absolute_prefix;
  // Not optional, unlike the rules of a library, so a missing list cannot be told from an empty
  // one here.
  std::vector<LegacyLibrary> libraries;
};

}  // namespace fernwick::import::legacy

template <>
struct fernwick::serde::Record<fernwick::import::legacy::LegacyVersionFile> {
  using T = fernwick::import::legacy::LegacyVersionFile;
  static constexpr std::string_view name = "VersionFile";
  static constexpr auto fields = std::tuple{
      field("inheritsFrom", &T::inherits_from),
      field("family", &T::family),
      field("jar", &T::jar),
      field("type", &T::type),
      field("modpack", &T::modpack),
      field("modListAbsolutePrefix", &T::mod_list_absolute_prefix),
      field("libraries", &T::libraries).defaulted(),
  };
};
