#pragma once

#include "core/log.h"

namespace fernwick::skins::library {

/// The log of the skin library and its index.
inline spdlog::logger& skin_library_log() { return log::logger("profile::skin_library"); }

}  // namespace fernwick::skins::library
