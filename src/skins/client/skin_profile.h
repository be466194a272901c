#pragma once

#include <optional>
#include <string>

#include "serde/record.h"

namespace fernwick::skins::client {

/// A player's skin record at the skin service, as the page receives it.
struct SkinProfile {
  std::string id;
  std::string name;
  std::optional<std::string> skin_url;
  std::string model;
  std::optional<std::string> cape_url;
};

/// The skin service's answer for a nickname.
struct NamedProfile {
  std::string id;
};

/// What putting a library skin on the account answers: the account's record after the last
/// step that succeeded, and "skins.error.capeFailed" when the cape did not go on.
struct ApplySkinResult {
  SkinProfile profile;
  std::optional<std::string> cape_error;
};

}  // namespace fernwick::skins::client

template <>
struct fernwick::serde::Record<fernwick::skins::client::SkinProfile> {
  using T = fernwick::skins::client::SkinProfile;
  static constexpr std::string_view name = "SkinProfile";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("name", &T::name), field("skin_url", &T::skin_url),
                 field("model", &T::model), field("cape_url", &T::cape_url)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::client::NamedProfile> {
  using T = fernwick::skins::client::NamedProfile;
  static constexpr std::string_view name = "NamedProfile";
  static constexpr auto fields = std::tuple{field("id", &T::id)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::client::ApplySkinResult> {
  using T = fernwick::skins::client::ApplySkinResult;
  static constexpr std::string_view name = "ApplySkinResult";
  static constexpr auto fields =
      std::tuple{field("profile", &T::profile), field("cape_error", &T::cape_error)};
};
