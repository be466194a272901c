#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "serde/record.h"
#include "serde/std_codecs.h"
#include "settings/loader_type.h"

namespace fernwick::settings {

/// An installation's mod loader and its version, in the form the installation record holds it
/// and a snapshot's manifest copies it.
struct Modloader {
  ModloaderType type = ModloaderType::kForge;
  std::optional<std::string> version;

  bool operator==(const Modloader&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::Modloader> {
  using T = fernwick::settings::Modloader;
  static constexpr std::string_view name = "Modloader";
  static constexpr auto fields = std::tuple{field("type", &T::type), field("version", &T::version)};
};
