/*
 * Builds the default settings; the Minecraft and network groups come from their own default
 * functions.
 */
#include "config/common_configuration.h"

namespace fernwick::config {

CommonConfiguration default_common_config() {
  CommonConfiguration config;
  config.minecraft_settings = default_minecraft_settings();
  config.network_settings = default_network_settings();
  return config;
}

}  // namespace fernwick::config
