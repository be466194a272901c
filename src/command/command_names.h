#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace fernwick::command {

/// Every command name the page may call. A module registers only names from this list; a name
/// whose command is not built yet is answered like an unknown one.
inline constexpr std::size_t kCommandCount = 209;
extern const std::array<std::string_view, kCommandCount> kCommandNames;

/// The commands answered on the shell's event thread inside the dispatcher, not as tasks.
extern const std::array<std::string_view, 7> kDirectCommandNames;

/// Whether `name` is one of the command names (exact, case-sensitive).
bool is_command_name(std::string_view name);

/// Whether `name` is one of the seven direct commands.
bool is_direct_command(std::string_view name);

}  // namespace fernwick::command
