/*
 * Decides whether a launch can use the configured Java, and gives a text for the user's failure
 * when it cannot. The name is turned into a file, the file is run with -version, and then its ELF
 * header is read for the processor. Each step runs only if the one before succeeded, and the
 * version itself is not looked at.
 */
#include "game/java/launch_java_check.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "game/java/elf_architecture.h"
#include "game/java/java_candidates.h"
#include "game/java/java_probe.h"
#include "platform/platform_error.h"
#include "util/text/utf8.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

namespace {

/// The file `java` names: itself when it holds a "/", else the first regular file of that name
/// in the search path's folders.
std::expected<fs::path, std::string> executable_file(const std::string& java,
                                                     std::string_view path_variable) {
  // A slash makes it a path, taken without checking that it exists; a missing file shows up when
  // it is run.
  if (java.find('/') != std::string::npos) return fs::path(java);
  for (const auto& folder : search_path_folders(path_variable)) {
    std::error_code error;
    // A folder that is missing or cannot be read gives false here, so the search moves on to the
    // next one.
    if (fs::is_regular_file(folder / java, error)) return folder / java;
  }
  return std::unexpected(fmt::format("{} was not found in PATH", java));
}

}  // namespace

std::expected<CheckedJava, std::string> check_launch_java(const std::string& java,
                                                          std::string_view path_variable,
                                                          std::chrono::milliseconds limit) {
  auto file = executable_file(java, path_variable);
  if (!file) return std::unexpected(file.error());
  platform::CapturedOutput output;
  try {
    output = run_java_version(*file, limit);
  } catch (const platform::PlatformError& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  if (output.timed_out) return std::unexpected(fmt::format("{} -version did not end", java));
  if (output.overflowed) {
    return std::unexpected(
        fmt::format("{} -version wrote more than {} KiB", java, kProbeOutputLimit / 1024));
  }
  // Stricter than the probe of a scan, which replaces invalid sequences and carries on.
  if (!util::text::is_valid_utf8(output.err))
    return std::unexpected(fmt::format("{} -version wrote text that is not UTF-8", java));
  // The header is read from the file that was found, since a bare name such as "java" would be
  // opened relative to the working folder.
  auto arch = read_elf_architecture(*file);
  if (!arch) return std::unexpected(arch.error());
  return CheckedJava{.path = java, .arch = std::move(*arch)};
}

}  // namespace fernwick::game::java
