#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::game::java {

/// The `-version` text (standard error, untrimmed) of the executable at `path`; nothing when
/// it is not a regular file, cannot start, exits with another code than 0, does not answer
/// within the probe time limit or answers no `version "..."` as a Java does. Blocking.
std::optional<std::string> check_java_path(const std::string& path);

/// The first `java` on the search path `path_variable` (a regular, executable file), as the
/// shell would run it; nothing when there is none. Blocking.
std::optional<std::string> find_common_java(std::string_view path_variable);

/// find_common_java over this process's PATH.
std::optional<std::string> get_common_java();

}  // namespace fernwick::game::java
