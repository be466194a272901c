// A window module as an older launcher built it: its entry answers a table of another layout.
#include "shell/windowing/window_module.h"

namespace {
constexpr fernwick::shell::windowing::WindowModuleEntry kOlder{
    fernwick::shell::windowing::kWindowModuleAbi + 1, nullptr, nullptr};
}

extern "C" const fernwick::shell::windowing::WindowModuleEntry* fernwick_window_module() {
  return &kOlder;
}
