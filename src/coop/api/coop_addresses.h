#pragma once

#include <string_view>

namespace fernwick::coop::api {

/// The co-op service's fixed addresses; tests and checks reach fakes through the host map.
inline constexpr std::string_view kCoopBaseUrl = "https://api.fernwick.app/api/v1/coop/public";
/// The ending of the relay host names the co-op service hands out.
inline constexpr std::string_view kPlayDomainSuffix = ".play.fernwick.app";
inline constexpr std::string_view kCoopSocketUrl = "wss://api.fernwick.app/api/v1/coop/connect";

}  // namespace fernwick::coop::api
