/*
 * Turns an update channel into its name; any value but Beta gives "stable".
 */
#include "config/network_settings.h"

#include "config/endpoints.h"

namespace fernwick::config {
std::string_view update_channel_name(UpdateChannel channel) {
  return channel == UpdateChannel::Beta ? "beta" : "stable";
}

}  // namespace fernwick::config
