#include "app/setup.h"

#include <memory>

#include "app/deep_link_handler.h"
#include "command/main_window.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {

void setup(EventSink& main_window, const std::vector<std::string>& launch_args) {
  // Shadow, corners, the context-menu script and the restored size and position belong to a
  // native window; the page bridge has none of them.
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(main_window));
  handle_startup_deep_links(launch_args);
  startup_timing::mark_stage(startup_timing::StartupStage::kSetupHookDone);
}

}  // namespace fernwick::app
