#include "media/settings_media_selection.h"

#include "settings/common_config.h"

namespace fernwick::media {

using settings::COMMON_CONFIG;
using settings::CommonConfiguration;

std::optional<std::string> SettingsMediaSelection::selected() {
  return COMMON_CONFIG->with([](CommonConfiguration& c) { return c.main_media; });
}

// A failed write is logged by the settings store and not reported: the selection in memory
// stands, as the page expects.
void SettingsMediaSelection::select(const std::string& name) {
  COMMON_CONFIG->update_and_save([&](CommonConfiguration& c) { c.main_media = name; });
}

void SettingsMediaSelection::clear_if_selected(const std::string& name) {
  const bool selected =
      COMMON_CONFIG->with([&](CommonConfiguration& c) { return c.main_media == name; });
  if (!selected) return;
  COMMON_CONFIG->update_and_save([&](CommonConfiguration& c) {
    if (c.main_media == name) c.main_media.reset();
  });
}

void SettingsMediaSelection::clear() {
  COMMON_CONFIG->update_and_save([](CommonConfiguration& c) { c.main_media.reset(); });
}

}  // namespace fernwick::media
