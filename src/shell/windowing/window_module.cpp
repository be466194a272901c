#include "shell/windowing/window_module.h"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/own_environment.h"
#include "platform/shared_library.h"

namespace fernwick::shell::windowing {

std::expected<WindowModule, std::string> WindowModule::load(const std::filesystem::path& file) {
  // WebKit and GTK bind thousands of calls: bound as they are first made, the window comes up
  // sooner (bench/window). The program's link makes sure that every launcher symbol the module
  // calls is there.
  auto library =
      platform::SharedLibrary::open(file.c_str(), platform::SharedLibrary::Binding::kLazy);
  if (!library) return std::unexpected(library.error());
  const auto entry_point =
      library->function<decltype(&fernwick_window_module)>("fernwick_window_module");
  if (entry_point == nullptr) {
    return std::unexpected(fmt::format("{}: no fernwick_window_module entry", file.string()));
  }
  const WindowModuleEntry* entry = entry_point();
  if (entry == nullptr || entry->abi != kWindowModuleAbi || entry->open_display == nullptr ||
      entry->create == nullptr) {
    return std::unexpected(
        fmt::format("{}: the module is of another build (interface {}, this program's {})",
                    file.string(), entry == nullptr ? 0 : entry->abi, kWindowModuleAbi));
  }
  return WindowModule(entry);
}

std::filesystem::path window_module_path() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::path(".") / kWindowModuleFile;
  return self.parent_path() / kWindowModuleFile;
}

namespace {

// Taken before the first thread starts, read only after.
std::string& startup_id() {
  static std::string id;
  return id;
}

}  // namespace

bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void set_window_environment() {
  if (!display_named()) return;
  // The views draw without GL (their hardware acceleration is off) and GTK draws nothing with
  // it. With GDK's GL off, GDK probes no GLX as it opens the display; with WebKit's DMA-BUF
  // renderer off, the web context no longer sets up an EGL display (the GPU's driver, or
  // Mesa's software one and LLVM) and a GTK GL context as it is made, only to find that its
  // views do not draw with them (bench/window).
  platform::set_for_this_process("GDK_GL", "disable");
  platform::set_for_this_process("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // GTK ends the desktop's launch feedback when the window that carries the identifier is
  // shown; the programs the launcher starts must not inherit it.
  startup_id() = platform::take_from_environment("DESKTOP_STARTUP_ID").value_or("");
}

const std::string& startup_notification_id() { return startup_id(); }

}  // namespace fernwick::shell::windowing
