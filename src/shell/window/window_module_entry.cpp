// The window module's entry: the one symbol the launcher looks up when it loads the module.
#include <memory>

#include "shell/window/gtk_window_shell.h"
#include "shell/windowing/window_module.h"

namespace fernwick::shell::window {
namespace {

std::unique_ptr<windowing::WindowShell> create_shell(WindowShellOptions options) {
  return std::make_unique<GtkWindowShell>(std::move(options));
}

constexpr windowing::WindowModuleEntry kEntry{windowing::kWindowModuleAbi, &open_display,
                                              &create_shell};

}  // namespace
}  // namespace fernwick::shell::window

extern "C" const fernwick::shell::windowing::WindowModuleEntry* fernwick_window_module() {
  return &fernwick::shell::window::kEntry;
}
