#pragma once

#include <string>
#include <vector>

namespace fernwick {
class EventSink;
}

namespace fernwick::app {

class ShellWindows;

/// The setup routine, run once on the shell's event thread after the main window exists and
/// before any window event or page call: publishes the main window's application handle in
/// MAIN_WINDOW, hands the deep links among `launch_args` to the co-op side and records
/// `setup_hook_done`. The launches reach the shell's windows through `shell` from then on.
void setup(EventSink& main_window, ShellWindows& shell,
           const std::vector<std::string>& launch_args);

}  // namespace fernwick::app
