#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "serde/enum.h"
#include "serde/record.h"

namespace fernwick::net::download {

/// What an install is doing; its unit is the phase's own (jobs while verifying, bytes while
/// downloading, native jars while unpacking).
enum class DownloadPhase : std::uint8_t { Verifying, Downloading, Unpacking, Installing };

/// The payload of `downloader:progress` while work goes on.
struct DownloadProgress {
  std::uint64_t max_value = 0;  ///< 0: no known total
  std::uint64_t current_value = 0;
  DownloadPhase phase = DownloadPhase::Verifying;
  std::optional<std::string> current_item;
};

}  // namespace fernwick::net::download

template <>
struct fernwick::serde::Enum<fernwick::net::download::DownloadPhase> {
  using Phase = fernwick::net::download::DownloadPhase;
  static constexpr auto variants =
      std::array{variant(Phase::Verifying, "verifying"), variant(Phase::Downloading, "downloading"),
                 variant(Phase::Unpacking, "unpacking"), variant(Phase::Installing, "installing")};
};

template <>
struct fernwick::serde::Record<fernwick::net::download::DownloadProgress> {
  using T = fernwick::net::download::DownloadProgress;
  static constexpr std::string_view name = "DownloadProgress";
  static constexpr auto fields =
      std::tuple{field("max_value", &T::max_value), field("current_value", &T::current_value),
                 field("phase", &T::phase), field("current_item", &T::current_item)};
};
