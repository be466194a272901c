/*
 * Maps an update channel to its text, with "stable" for anything but Beta.
 */
#include "settings/network_settings.h"

#include "settings/endpoints.h"

namespace fernwick::settings {
std::string_view update_channel_name(UpdateChannel channel) {
  return channel == UpdateChannel::Beta ? "beta" : "stable";
}

}  // namespace fernwick::settings
