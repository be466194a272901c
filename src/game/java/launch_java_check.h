#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

// The check a launch makes of the Java it is about to run the game with.
namespace fernwick::game::java {

/// A Java that starts, and the processor its executable is built for.
struct CheckedJava {
  /// The executable as the launch runs it (a bare name stays a bare name).
  std::string path;
  /// "x86", "x86_64" or "aarch64", from the executable's ELF header.
  std::string arch;
};

/// Finds `java` (a path, or a bare name looked up in the folders of `path_variable`), runs it
/// with `-version` (its exit status aside; standard error must be UTF-8 text) and reads the
/// processor from its ELF header, so a file that is no executable of this system, such as a
/// shell script named java, is refused before the game is started with it. Blocking. A failure
/// carries the reason alone.
std::expected<CheckedJava, std::string> check_launch_java(
    const std::string& java, std::string_view path_variable,
    std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace fernwick::game::java
