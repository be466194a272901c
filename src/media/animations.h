#pragma once

#include <string_view>

namespace fernwick::media {

/// The background animation of the main page, compiled into the program; served at "/video".
std::string_view main_animation();

/// The background animation of the co-op page, compiled into the program; served at
/// "/coop-video".
std::string_view coop_animation();

}  // namespace fernwick::media
