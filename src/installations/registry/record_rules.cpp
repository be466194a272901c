#include "installations/registry/record_rules.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "installations/registry/installation_error.h"
#include "util/file/file_name.h"

namespace fernwick::installations::registry {
namespace {

using Fault = std::optional<std::string>;

Fault folder_fault(const std::string& folder) {
  try {
    if (!util::file::checked_path(folder).is_absolute())
      return "the folder must be given as an absolute path";
  } catch (const util::file::FileNameError& e) {
    return e.what();
  }
  return std::nullopt;
}

// The Java path may be a bare name looked up on PATH: only a NUL makes it another one.
Fault java_path_fault(const std::string& path) {
  if (path.find('\0') != std::string::npos) return "path contains a NUL byte";
  return std::nullopt;
}

// A text the launch runs as, or hands to, a program: the system would cut it at a NUL.
Fault text_fault(const std::string& text) {
  if (text.find('\0') != std::string::npos) return "text contains a NUL byte";
  return std::nullopt;
}

}  // namespace

std::vector<BrokenValue> settle_values(Installation& installation, OnBrokenValue on_broken) {
  for (std::optional<std::string>* folder :
       {&installation.game_directory, &installation.launch_directory}) {
    if (*folder && (*folder)->empty()) folder->reset();
  }
  const struct {
    std::string_view field;
    std::optional<std::string>* value;
    Fault (*fault)(const std::string&);
  } rules[] = {
      {"game_directory", &installation.game_directory, folder_fault},
      {"launch_directory", &installation.launch_directory, folder_fault},
      {"java_path", &installation.java_settings.java_path, java_path_fault},
      {"java_args", &installation.java_settings.java_args, text_fault},
      {"start_command", &installation.other_settings.start_command, text_fault},
      {"wrapper_command", &installation.other_settings.wrapper_command, text_fault},
      {"stop_command", &installation.other_settings.stop_command, text_fault},
      {"server", &installation.other_settings.server, text_fault},
  };
  std::vector<BrokenValue> broken;
  for (const auto& [field, value, fault] : rules) {
    if (!*value) continue;
    Fault why = fault(**value);
    if (!why) continue;
    if (on_broken == OnBrokenValue::kRefuse)
      throw InstallationError(fmt::format("{}: {}", field, *why));
    value->reset();
    broken.push_back({std::string(field), std::move(*why)});
  }
  return broken;
}

}  // namespace fernwick::installations::registry
