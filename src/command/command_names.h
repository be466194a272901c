#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace fernwick::command {

/// The command names owned by one folder of src/ (e.g. "installations/content"): an area's
/// table registers only names of its own group.
struct CommandGroup {
  std::string_view folder;
  std::span<const std::string_view> names;  ///< sorted
};

/// Every command name the page may call, grouped by owning folder. A name whose command is not
/// built yet is answered like an unknown one; it is listed under the folder that will own it.
std::span<const CommandGroup> command_groups();

/// The names of all groups, sorted.
inline constexpr std::size_t kCommandCount = 213;
extern const std::array<std::string_view, kCommandCount> kCommandNames;

/// The commands answered on the shell's event thread inside the dispatcher, not as tasks.
extern const std::array<std::string_view, 7> kDirectCommandNames;

/// Whether `name` is one of the command names (exact, case-sensitive).
bool is_command_name(std::string_view name);

/// Whether `name` is one of the seven direct commands.
bool is_direct_command(std::string_view name);

}  // namespace fernwick::command
