#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/network_settings.h"

namespace fernwick::social {

/// The base URL a network setting names, read now under the settings lock: the setting when it
/// is set and not empty, else `fallback`; every trailing "/" removed.
std::string configured_base_url(std::optional<std::string> settings::NetworkSettings::*setting,
                                std::string_view fallback);

/// The URL of `path` under `base`: the base, "/" and the path as given.
std::string url_under(std::string_view base, std::string_view path);

}  // namespace fernwick::social
