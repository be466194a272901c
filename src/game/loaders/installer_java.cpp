#include "game/loaders/installer_java.h"

#include <cstdlib>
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

/// The machine's own Java when it runs what `version_hint` asks for; the refusal's text otherwise.
std::expected<std::string, std::string> checked_system_java(const std::string& component,
                                                            const std::string& version_hint) {
  const std::string java = java::default_java_executable();
  const auto output = java::probe_java_output(java, java::kProbeTimeLimit);
  const auto version = output ? java::parse_java_version(*output) : std::nullopt;
  const unsigned found = version ? java::java_major_version(*version) : 0;
  const unsigned wanted = java::runtime_major_version(version_hint).value_or(0);
  if (runs_wanted_java(found, wanted)) {
    log::logger(net::download::kClientDownloaderLog)
        .info("No {} runtime is published for this platform, using the system Java {} (Java {})",
              component, java, found);
    return java;
  }
  const std::string asked = version_hint.empty() ? component : "Java " + version_hint;
  if (!version) {
    return std::unexpected(fmt::format(
        "No {} runtime is published for this platform, and the system Java {} cannot be started",
        asked, java));
  }
  return std::unexpected(
      fmt::format("No {} runtime is published for this platform, and the system Java {} is Java {}",
                  asked, java, found));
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
  if (error.kind() == Kind::JavaRuntimeUnavailable) {
    // Where nothing of that major version is published, the machine's own Java stands in, but
    // only one that can run what the version asks for.
    auto check = run_blocking("system Java", [&component, &version_hint] {
      return checked_system_java(component, version_hint);
    });
    auto system = co_await std::move(check);
    if (!system) co_return std::unexpected(ClientDownloaderError::unknown(system.error()));
    co_return std::move(*system);
  }
  const auto kind = error.kind() == Kind::IO         ? ClientDownloaderError::Kind::IO
                    : error.kind() == Kind::Download ? ClientDownloaderError::Kind::Download
                                                     : ClientDownloaderError::Kind::UnknownError;
  co_return std::unexpected(ClientDownloaderError(kind, error.what()));
}

}  // namespace fernwick::game::loaders
