#pragma once

#include "core/log.h"

namespace fernwick::game::loaders {

/// The log of the Forge installer and the processors it runs.
inline spdlog::logger& forge_installer_log() {
  return log::logger("game::downloader::modloader::forge_installer");
}

}  // namespace fernwick::game::loaders
