#pragma once

#include <cstdint>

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
