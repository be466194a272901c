/*
 * Turns one candidate path into a JavaInstallation by running it with -version and reading what it
 * prints on standard error. run_java_version starts the process, probe_java_output reduces each
 * bad outcome to an empty result, and validate_java_candidate combines the text parsers with the
 * ELF reader. A candidate is dropped without an exception when it cannot start, misbehaves or
 * names no version.
 */
#include "game/java/java_probe.h"

#include <system_error>

#include "core/log.h"
#include "game/java/elf_architecture.h"
#include "game/java/java_version_output.h"
#include "platform/platform_error.h"
#include "util/text/utf8.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

platform::CapturedOutput run_java_version(const fs::path& executable,
                                          std::chrono::milliseconds limit) {
  platform::Command command;
  command.program = executable.string();
  command.args = {"-version"};
  command.own_process_group = true;
  return platform::run_and_capture(command, limit, kProbeOutputLimit);
}

std::optional<std::string> probe_java_output(const fs::path& executable,
                                             std::chrono::milliseconds limit) {
  platform::CapturedOutput captured;
  try {
    captured = run_java_version(executable, limit);
  } catch (const platform::PlatformError&) {
    return std::nullopt;
  }
  // The two kill cases come before the exit status so that the log can name the reason; a plain
  // non-zero exit is dropped silently.
  if (captured.timed_out) {
    log::logger("java").warn("{} -version did not answer within {} s and was stopped",
                             executable.string(),
                             std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    return std::nullopt;
  }
  if (captured.overflowed) {
    log::logger("java").warn("{} -version wrote more than {} KiB and was stopped",
                             executable.string(), kProbeOutputLimit / 1024);
    return std::nullopt;
  }
  if (!captured.status.success()) return std::nullopt;
  return util::text::utf8_lossy(captured.err);
}

std::optional<JavaInstallation> validate_java_candidate(const fs::path& candidate,
                                                        std::chrono::milliseconds limit) {
  std::error_code error;
  // Resolving links gives two links to one executable the same path, which the scan relies on to
  // drop duplicates.
  fs::path resolved = fs::canonical(candidate, error);
  if (error) resolved = candidate;

  const auto output = probe_java_output(resolved, limit);
  if (!output) return std::nullopt;
  auto version = parse_java_version(*output);
  if (!version) return std::nullopt;

  JavaInstallation installation;
  installation.path = util::text::utf8_lossy(resolved.string());
  // The major version is read before the next line moves the text away.
  installation.major_version = java_major_version(*version);
  installation.version = std::move(*version);
  installation.vendor = java_vendor_of(*output);
  installation.is_64bit = output->find("64-Bit") != std::string::npos;
  auto arch = read_elf_architecture(resolved);
  // The header decides when it can be read; otherwise the flag can only choose between the two x86
  // names, never "aarch64".
  installation.arch = arch ? std::move(*arch) : (installation.is_64bit ? "x86_64" : "x86");
  return installation;
}

}  // namespace fernwick::game::java
