/*
 * Turns the optional folder settings into paths and checks settings texts for values that cannot
 * be used. The three folder functions share configured_or, which prefers the configured text and
 * otherwise takes a location derived from data_dirs(); the CommonConfiguration overloads pass on
 * their minecraft_settings part. configured_path_error only reports, whereas
 * leave_out_unusable_server changes the record it is given.
 */
#include "settings/game_dirs.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "settings/common_configuration.h"
#include "util/file/data_dirs.h"
#include "util/file/file_name.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

fs::path configured_or(const std::optional<std::string>& configured, fs::path fallback) {
  // Only the configured text goes through checked_path; the fallback is returned as it is.
  if (configured && !configured->empty()) return util::file::checked_path(*configured);
  return fallback;
}

constexpr std::string_view kNulInText = "text contains a NUL byte";

// An unset text counts as holding none, so callers need not test for a value first.
bool holds_nul(const std::optional<std::string>& text) {
  return text && text->find('\0') != std::string::npos;
}

}  // namespace

std::optional<std::string> configured_path_error(const MinecraftSettings& s) {
  // Each key name is paired with a pointer, which avoids copying the optionals. The first failing
  // entry ends the check, so the order here decides which problem is reported.
  const std::pair<std::string_view, const std::optional<std::string>*> paths[] = {
      {"default_game_path", &s.default_game_path},
      {"default_installations_path", &s.default_installations_path},
      {"icons_path", &s.icons_path},
  };
  for (const auto& [name, value] : paths) {
    if (!*value || (*value)->empty()) continue;
    try {
      // checked_path signals a bad name by throwing, and the catch below gives that the same "key:
      // reason" form. An icons_path of "icons" is relative and yields "icons_path: the folder must
      // be given as an absolute path".
      if (!util::file::checked_path(**value).is_absolute()) {
        return fmt::format("{}: the folder must be given as an absolute path", name);
      }
    } catch (const util::file::FileNameError& e) {
      return fmt::format("{}: {}", name, e.what());
    }
  }
  // The Java path may be a bare name looked up on PATH, but the system would cut it at a NUL.
  if (const auto& java = s.java_settings.java_path; java && java->find('\0') != std::string::npos)
    return "java_path: path contains a NUL byte";
  // Texts the launch runs as, or hands to, a program: the system would cut them at a NUL too.
  const std::pair<std::string_view, const std::optional<std::string>*> texts[] = {
      {"java_args", &s.java_settings.java_args},
      {"pre_launch_command", &s.pre_launch_command},
      {"wrapper_command", &s.wrapper_command},
      {"post_exit_command", &s.post_exit_command},
      {"connect_to_server", &s.connect_to_server},
  };
  for (const auto& [name, value] : texts) {
    if (holds_nul(*value)) return fmt::format("{}: {}", name, kNulInText);
  }
  return std::nullopt;
}

std::optional<std::string> leave_out_unusable_server(MinecraftSettings& s) {
  if (!holds_nul(s.connect_to_server)) return std::nullopt;
  // The reset changes only the record in memory; the reason goes back to the caller.
  s.connect_to_server.reset();
  return std::string(kNulInText);
}

fs::path icons_dir(const MinecraftSettings& s) {
  return configured_or(s.icons_path, util::file::data_dirs().data_dir / "icons");
}

fs::path default_game_dir(const MinecraftSettings& s) {
  return configured_or(s.default_game_path, util::file::data_dirs().game_dir);
}

fs::path default_installations_dir(const MinecraftSettings& s) {
  return configured_or(s.default_installations_path,
                       util::file::data_dirs().data_dir / "installations");
}

fs::path icons_dir(const CommonConfiguration& c) { return icons_dir(c.minecraft_settings); }
fs::path default_game_dir(const CommonConfiguration& c) {
  return default_game_dir(c.minecraft_settings);
}
fs::path default_installations_dir(const CommonConfiguration& c) {
  return default_installations_dir(c.minecraft_settings);
}

}  // namespace fernwick::settings
