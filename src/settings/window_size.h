#pragma once

#include <cstdint>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::settings {

/// A game window size; 0 means "not given". Shared by the launcher-wide game defaults and the
/// installations' own window settings.
struct WindowSize {
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t refresh_rate = 0;

  bool operator==(const WindowSize&) const = default;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::WindowSize> {
  using T = fernwick::settings::WindowSize;
  static constexpr std::string_view name = "WindowSize";
  static constexpr auto fields = std::tuple{
      field("height", &T::height).defaulted(),
      field("width", &T::width).defaulted(),
      field("refresh_rate", &T::refresh_rate).defaulted(),
  };
};
