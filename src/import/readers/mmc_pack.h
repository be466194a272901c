/*
 * Maps the JSON of a pack's component list onto two plain structs through their serde records.
 * read_mmc_pack parses a whole file into an MmcPack and moves its entries into PackComponents.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"

namespace fernwick::import::readers {

/// One component of mmc-pack.json.
struct MmcComponent {
  std::string uid;
  // Empty when the component carries no resolved version; read_mmc_pack then looks up `version`
  // itself, since that key is not among the record's fields.
  std::optional<std::string> cached_version;  ///< the version the component resolved to
};

}  // namespace fernwick::import::readers

template <>
struct fernwick::serde::Record<fernwick::import::readers::MmcComponent> {
  using T = fernwick::import::readers::MmcComponent;
  static constexpr std::string_view name = "MmcComponent";
  static constexpr auto fields =
      std::tuple{field("uid", &T::uid), field("cachedVersion", &T::cached_version)};
};

namespace fernwick::import::readers {

/// mmc-pack.json.
struct MmcPack {
  std::vector<MmcComponent> components;
};

}  // namespace fernwick::import::readers

template <>
struct fernwick::serde::Record<fernwick::import::readers::MmcPack> {
  using T = fernwick::import::readers::MmcPack;
  static constexpr std::string_view name = "MmcPack";
  static constexpr auto fields = std::tuple{field("components", &T::components)};
};
