#pragma once

#include <string>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::settings {

/// A skin reference of the launcher settings; both keys are required when read.
struct Skin {
  std::string username;
  std::string url;

  bool operator==(const Skin&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::Skin> {
  using T = fernwick::settings::Skin;
  static constexpr std::string_view name = "Skin";
  static constexpr auto fields = std::tuple{field("username", &T::username), field("url", &T::url)};
};
