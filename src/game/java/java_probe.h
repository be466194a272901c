#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "game/java/java_installation.h"
#include "platform/process.h"

namespace fernwick::game::java {

/// How long one `java -version` may run before it is killed.
inline constexpr std::chrono::milliseconds kProbeTimeLimit = std::chrono::seconds(10);

/// The most a `java -version` may write on each stream; a real one writes well under 1 KiB.
inline constexpr std::size_t kProbeOutputLimit = 64 * 1024;

/// Runs `executable -version` in a process group of its own: at `limit`, or once it writes more
/// than kProbeOutputLimit on a stream, the group is killed, so neither its output nor anything
/// it started outlives the probe. Throws PlatformError when it cannot start. Blocking.
platform::CapturedOutput run_java_version(const std::filesystem::path& executable,
                                          std::chrono::milliseconds limit);

/// The standard-error text of `executable -version` (decoded as UTF-8, invalid sequences
/// replaced, untrimmed); nothing when the program cannot start, exits with another code than
/// 0, is still running at `limit` or writes too much (then it is killed). Blocking.
std::optional<std::string> probe_java_output(const std::filesystem::path& executable,
                                             std::chrono::milliseconds limit = kProbeTimeLimit);

/// Probes one candidate and reads its record: the path resolved through the file system, the
/// version, vendor and 64-bit flag of its output, the architecture of its ELF header (the
/// output's "64-Bit" when the header cannot be read). Nothing when the probe gives nothing or
/// the output names no version. Blocking.
std::optional<JavaInstallation> validate_java_candidate(
    const std::filesystem::path& candidate, std::chrono::milliseconds limit = kProbeTimeLimit);

}  // namespace fernwick::game::java
