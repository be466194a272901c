#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::platform {

/// Sets `name` to `value` in this process's environment for the launcher's own libraries alone,
/// unless the environment holds `name` already (then the user's value stays, and is passed on).
/// The programs the launcher starts, and the launcher a restart becomes, get the environment
/// without it. Call only before the process starts its first thread: changing the environment
/// is not safe against reading it on another thread, and the libraries read it on any thread.
void set_for_this_process(std::string_view name, std::string_view value);

/// Removes `name` from this process's environment and answers the value it had; like
/// set_for_this_process, only before the process starts its first thread.
std::optional<std::string> take_from_environment(std::string_view name);

/// The environment the launcher's children start with, as NAME=VALUE texts: this process's,
/// less what set_for_this_process added.
std::vector<std::string> environment_for_children();

}  // namespace fernwick::platform
