#pragma once

#include <string>

#include "serde/record.h"

namespace fernwick::skins::library {

/// One entry of the skin library. `has_cape` follows the cape file whenever the index is read.
struct SavedSkin {
  std::string id;  ///< random version-4 UUID, lower-case hyphenated; the files' stem
  std::string name;
  std::string variant;  ///< "slim" or "classic"
  bool has_cape = false;
};

}  // namespace fernwick::skins::library

template <>
struct fernwick::serde::Record<fernwick::skins::library::SavedSkin> {
  using T = fernwick::skins::library::SavedSkin;
  static constexpr std::string_view name = "SavedSkin";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("name", &T::name), field("variant", &T::variant),
                 field("has_cape", &T::has_cape).defaulted()};
};
