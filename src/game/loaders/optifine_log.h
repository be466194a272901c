#pragma once

#include "core/log.h"

namespace fernwick::game::loaders {

/// The log of the OptiFine install and its jar.
inline spdlog::logger& optifine_log() {
  return log::logger("game::downloader::modloader::optifine_downloader");
}

}  // namespace fernwick::game::loaders
