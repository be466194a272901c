#include "app/command_list.h"

#include <iterator>

#include "app/app_commands.h"
#include "cancellation/cancellation_commands.h"
#include "fonts/fonts_commands.h"
#include "installations/storage/storage_commands.h"
#include "media/media_commands.h"
#include "paste/paste_commands.h"
#include "settings/settings_commands.h"
#include "startup_timing/startup_timing_commands.h"

namespace fernwick::app {
namespace {

void append(command::CommandTable& all, command::CommandTable table) {
  all.insert(all.end(), std::make_move_iterator(table.begin()),
             std::make_move_iterator(table.end()));
}

}  // namespace

command::CommandTable all_commands() {
  command::CommandTable all;
  append(all, app_commands());
  append(all, cancellation::cancellation_commands());
  append(all, startup_timing::startup_timing_commands());
  append(all, settings::settings_commands());
  append(all, installations::storage::storage_commands());
  append(all, media::media_commands());
  append(all, fonts::fonts_commands());
  append(all, paste::paste_commands());
  return all;
}

}  // namespace fernwick::app
