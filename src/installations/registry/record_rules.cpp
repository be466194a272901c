#include "installations/registry/record_rules.h"

#include <array>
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

// One rule of the record: the value it holds to, and whether a record loaded from
// installations.json loses a value that breaks it.
struct Rule {
  std::string_view field;
  std::optional<std::string>* value;
  Fault (*fault)(const std::string&);
  bool left_out_at_load;
};

// Only the server is left out of a stored record: without it the game starts and joins no
// server. A stored folder, Java path, argument or command left out would start another program,
// or in another folder, than the player set: those stay, and the start refuses them.
std::array<Rule, 8> rules_of(Installation& installation) {
  return {{
      {"game_directory", &installation.game_directory, folder_fault, false},
      {"launch_directory", &installation.launch_directory, folder_fault, false},
      {"java_path", &installation.java_settings.java_path, java_path_fault, false},
      {"java_args", &installation.java_settings.java_args, text_fault, false},
      {"start_command", &installation.other_settings.start_command, text_fault, false},
      {"wrapper_command", &installation.other_settings.wrapper_command, text_fault, false},
      {"stop_command", &installation.other_settings.stop_command, text_fault, false},
      {"server", &installation.other_settings.server, text_fault, true},
  }};
}

// The rules the caller asks for (all, or only those a loaded record is held to).
std::vector<BrokenValue> settle(Installation& installation, OnBrokenValue on_broken,
                                bool only_at_load) {
  std::vector<BrokenValue> broken;
  for (const Rule& rule : rules_of(installation)) {
    if (!*rule.value || (only_at_load && !rule.left_out_at_load)) continue;
    Fault why = rule.fault(**rule.value);
    if (!why) continue;
    if (on_broken == OnBrokenValue::kRefuse)
      throw InstallationError(fmt::format("{}: {}", rule.field, *why));
    rule.value->reset();
    broken.push_back({std::string(rule.field), std::move(*why)});
  }
  return broken;
}

}  // namespace

std::vector<BrokenValue> settle_values(Installation& installation, OnBrokenValue on_broken) {
  for (std::optional<std::string>* folder :
       {&installation.game_directory, &installation.launch_directory}) {
    if (*folder && (*folder)->empty()) folder->reset();
  }
  return settle(installation, on_broken, false);
}

std::vector<BrokenValue> settle_loaded_values(Installation& installation) {
  return settle(installation, OnBrokenValue::kLeaveOut, true);
}

}  // namespace fernwick::installations::registry
