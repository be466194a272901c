#include "game/loaders/installer_java.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "game/java/java_probe.h"
#include "game/java/java_version_output.h"
#include "game/java/runtime_install.h"
#include "game/java/runtime_layout.h"
#include "game/java/runtime_selection.h"
#include "game/java/system_java.h"
#include "net/download/log_targets.h"

namespace fernwick::game::loaders {

namespace fs = std::filesystem;
using install::ClientDownloaderError;

namespace {

/// Whether a Java of major version `found` runs what asks for `wanted` (0: anything): its own
/// major version, or a newer one from 16 on, which runs the game versions asking for 16 or later.
bool runs_wanted_java(unsigned found, unsigned wanted) {
  if (found == 0) return false;
  return wanted == 0 || found == wanted || (wanted >= 16 && found > wanted);
}

/// The machine's own Java and what its -version says.
struct SystemJava {
  std::string path;
  std::optional<unsigned> major;  ///< nothing when it cannot be started
  unsigned wanted = 0;            ///< the major version asked for; 0: any
  bool fits = false;              ///< it runs what the version hint asks for
};

SystemJava probe_system_java(const std::string& version_hint) {
  SystemJava system{.path = java::default_java_executable(),
                    .major = std::nullopt,
                    .wanted = java::runtime_major_version(version_hint).value_or(0),
                    .fits = false};
  const auto output = java::probe_java_output(system.path, java::kProbeTimeLimit);
  const auto version = output ? java::parse_java_version(*output) : std::nullopt;
  if (version) system.major = java::java_major_version(*version);
  system.fits = runs_wanted_java(system.major.value_or(0), system.wanted);
  return system;
}

/// What the machine's Java is, for a refusal, and what would run the version: "is Java 11 (Java
/// 17 or newer is needed)", "cannot be started (Java 8 is needed)"; the page reads both numbers.
std::string system_java_state(const SystemJava& system) {
  std::string state =
      system.major ? fmt::format("is Java {}", *system.major) : std::string("cannot be started");
  if (system.wanted == 0) return state;
  return fmt::format("{} (Java {}{} is needed)", state, system.wanted,
                     system.wanted >= 16 ? " or newer" : "");
}

/// The machine's own Java standing in for the runtime `component` when it runs what
/// `version_hint` asks for. `list_failure` is the failed request's text where the runtime list
/// could not be had (and the component was never installed); none where nothing of the
/// component's major version is published.
std::expected<std::string, ClientDownloaderError> system_java_instead(
    const std::string& component, const std::string& version_hint,
    const std::optional<std::string>& list_failure) {
  const SystemJava system = probe_system_java(version_hint);
  auto& logger = log::logger(net::download::kClientDownloaderLog);
  if (system.fits && list_failure) {
    logger.warn(
        "The Java runtime {} is not installed and its list cannot be had ({}), using the system "
        "Java {} (Java {})",
        component, *list_failure, system.path, *system.major);
  } else if (system.fits) {
    logger.info("No {} runtime is published for this platform, using the system Java {} (Java {})",
                component, system.path, *system.major);
  }
  if (system.fits) return system.path;
  if (list_failure) {
    return std::unexpected(ClientDownloaderError(
        ClientDownloaderError::Kind::Request,
        fmt::format("The Java runtime {} is not installed and needs the network to download: {}; "
                    "the system Java {} {}",
                    component, *list_failure, system.path, system_java_state(system))));
  }
  const std::string asked = version_hint.empty() ? component : "Java " + version_hint;
  return std::unexpected(ClientDownloaderError::unknown(
      fmt::format("No {} runtime is published for this platform, and the system Java {} {}", asked,
                  system.path, system_java_state(system))));
}

}  // namespace

boost::asio::awaitable<std::expected<std::string, ClientDownloaderError>> ensure_runtime_java(
    std::string component, std::string version_hint, fs::path game_dir,
    net::download::SharedReporter reporter, std::optional<cancellation::CancelToken> cancel) {
  auto install = java::install_java_runtime(component, version_hint, game_dir, std::move(reporter),
                                            std::move(cancel));
  auto installed = co_await std::move(install);
  if (installed) co_return java::runtime_java_path(game_dir, component).string();
  using Kind = java::JavaRuntimeError::Kind;
  const auto& error = installed.error();
  std::error_code absent;
  const bool never_installed =
      !fs::exists(java::runtime_folder(game_dir, component), absent) && !absent;
  if (error.kind() == Kind::JavaRuntimeUnavailable ||
      (error.kind() == Kind::RuntimeListUnreachable && never_installed)) {
    // The machine's own Java stands in, but only one that can run what the version asks for.
    std::optional<std::string> list_failure;
    if (error.kind() == Kind::RuntimeListUnreachable) list_failure.emplace(error.detail());
    auto check = run_blocking("system Java", [&component, &version_hint, &list_failure] {
      return system_java_instead(component, version_hint, list_failure);
    });
    co_return co_await std::move(check);
  }
  const auto kind = error.kind() == Kind::IO         ? ClientDownloaderError::Kind::IO
                    : error.kind() == Kind::Download ? ClientDownloaderError::Kind::Download
                                                     : ClientDownloaderError::Kind::UnknownError;
  co_return std::unexpected(ClientDownloaderError(kind, error.what()));
}

}  // namespace fernwick::game::loaders
