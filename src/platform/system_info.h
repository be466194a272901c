#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fernwick::platform {

/// The OS name of library rules and download manifests: "windows", "linux" or "osx".
inline constexpr std::string_view kRulesOsName = "linux";

/// The file name of the Java launcher inside a runtime's bin folder.
inline constexpr std::string_view kJavaExecutable = "java";

/// The separator between entries of a Java class path.
inline constexpr char kClassPathSeparator = ':';

/// The architecture the program was built for ("x86_64", "aarch64", ...), not detected at run
/// time.
std::string_view architecture();

/// The operating system's name, for example "Debian GNU/Linux"; empty when unknown.
std::string os_name();

/// The operating system's version as "{release} ({kernel})", for example "12 (6.1.0-18-amd64)";
/// only the known part when one is missing; empty when both are.
std::string os_version();

/// The total physical memory in bytes; 0 when the system does not say.
std::uint64_t total_memory_bytes();

/// The id of the running process.
std::int64_t process_id();

/// The value of `key` in os-release text (KEY=value lines, values optionally quoted); empty
/// when absent.
std::string os_release_value(std::string_view text, std::string_view key);

}  // namespace fernwick::platform
