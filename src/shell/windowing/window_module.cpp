#include "shell/windowing/window_module.h"

#include <fmt/format.h>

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

}  // namespace fernwick::shell::windowing
