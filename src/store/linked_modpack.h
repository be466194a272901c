#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::store {

/// The modpack an installation was installed from, held by the installation record and copied
/// into its snapshots. Only the modpack operations change `version_id` and `version_number`,
/// always together.
struct LinkedModpack {
  std::string source;  ///< "modrinth" or "curseforge", as the install named it.
  std::string project_id;
  std::string version_id;
  std::string name;
  std::optional<std::string> author;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> version_number;

  bool operator==(const LinkedModpack&) const = default;
};

}  // namespace fernwick::store

/// The four texts are required; the optional four may be left off, also in the array form.
template <>
struct fernwick::serde::Record<fernwick::store::LinkedModpack> {
  using T = fernwick::store::LinkedModpack;
  static constexpr std::string_view name = "LinkedModpack";
  static constexpr auto fields = std::tuple{
      field("source", &T::source),
      field("project_id", &T::project_id),
      field("version_id", &T::version_id),
      field("name", &T::name),
      field("author", &T::author).defaulted(),
      field("icon_url", &T::icon_url).defaulted(),
      field("website_url", &T::website_url).defaulted(),
      field("version_number", &T::version_number).defaulted(),
  };
};
