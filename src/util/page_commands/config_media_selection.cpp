#include "util/page_commands/config_media_selection.h"

#include "config/common_config.h"

namespace fernwick::util {

using config::COMMON_CONFIG;
using config::CommonConfiguration;

std::optional<std::string> ConfigMediaSelection::selected() {
  return COMMON_CONFIG->with([](CommonConfiguration& c) { return c.main_media; });
}

// A failed write is logged by the settings store and not reported: the selection in memory
// stands, as the page expects.
void ConfigMediaSelection::select(const std::string& name) {
  COMMON_CONFIG->update_and_save([&](CommonConfiguration& c) { c.main_media = name; });
}

void ConfigMediaSelection::clear_if_selected(const std::string& name) {
  const bool selected =
      COMMON_CONFIG->with([&](CommonConfiguration& c) { return c.main_media == name; });
  if (!selected) return;
  COMMON_CONFIG->update_and_save([&](CommonConfiguration& c) {
    if (c.main_media == name) c.main_media.reset();
  });
}

void ConfigMediaSelection::clear() {
  COMMON_CONFIG->update_and_save([](CommonConfiguration& c) { c.main_media.reset(); });
}

}  // namespace fernwick::util
