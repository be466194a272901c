// The Java of a launch: the installation's own, the launcher default, or the runtime the game
// version asks for.
#include "app/launch_java.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "game/java/runtime_layout.h"
#include "game/launch/steps/prepare_command.h"
#include "game/launch/version_chain.h"
#include "game/loader_install/installer_java.h"

namespace fernwick::app {
namespace {

namespace fs = std::filesystem;
using game::launch::steps::LaunchContext;
using game::launch::steps::LaunchInstallation;

}  // namespace

std::string configured_java_path(const LaunchContext& launch) {
  // With an own path of "" and a default of "/opt/java" the result is "", so the launch uses the
  // version's runtime.
  if (launch.installation.java_path) return *launch.installation.java_path;
  return launch.settings.java_path.value_or("");
}

std::optional<game::versions::JavaVersion> launch_runtime_of(
    const LaunchInstallation& installation) {
  const auto top_id = game::launch::steps::launch_version_id(installation);
  if (!top_id) return std::nullopt;
  auto chain = game::launch::load_version_chain(installation.launch_dir / "versions", *top_id,
                                                installation.version);
  // An unreadable chain and one that names no Java give the same empty result.
  if (!chain || !chain->java_version) return std::nullopt;
  return chain->java_version;
}

std::string launch_java_path(const LaunchContext& launch) {
  std::string configured = configured_java_path(launch);
  // Returned without checking that the file exists; probe_launch_java is where the executable is
  // tried.
  if (!configured.empty()) return configured;
  const auto runtime = launch_runtime_of(launch.installation);
  const std::string component = runtime ? runtime->component : "jre-legacy";
  log::logger("game::bootstrap::builder")
      .info("No custom java path, using default runtime. java_version={}", component);
  const fs::path java = game::java::runtime_java_path(launch.installation.launch_dir, component);
  // With the error code, a path that cannot be examined counts as no file and does not throw, so
  // the launch goes on to the default Java.
  if (std::error_code error; fs::is_regular_file(java, error)) return java.string();
  return game::loader_install::default_java_executable();
}

boost::asio::awaitable<std::expected<game::java::CheckedJava, game::launch::GameError>>
probe_launch_java(std::string java) {
  log::logger("game::bootstrap::java").debug("Relocating Java executable: {}", java);
  // Null when PATH is not set; the check below then gets an empty text.
  const char* path_variable = std::getenv("PATH");
  // `java` is captured by reference, which holds because it lives in this coroutine's frame and
  // the probe is awaited before the frame ends.
  auto probe = run_blocking("Java probe", [&java, path_variable] {
    return game::java::check_launch_java(java, path_variable ? path_variable : "");
  });
  auto checked = co_await std::move(probe);
  if (!checked)
    co_return std::unexpected(game::launch::GameError(
        game::launch::GameErrorKind::kAnyError,
        fmt::format("Failed to initialize Java runtime: {}", checked.error())));
  co_return std::move(*checked);
}

}  // namespace fernwick::app
