#include "app/setup.h"

#include "app/deep_link_handler.h"
#include "app/launch_wiring.h"
#include "app/wiring.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {

void setup(EventSink& main_window, ShellWindows& shell,
           const std::vector<std::string>& launch_args) {
  // Shadow, corners, the context-menu script and the restored size and position belong to a
  // native window; the page bridge has none of them.
  wire_main_window(main_window);
  connect_launch_to_shell(shell);
  handle_startup_deep_links(launch_args);
  startup_timing::mark_stage(startup_timing::StartupStage::kSetupHookDone);
}

}  // namespace fernwick::app
