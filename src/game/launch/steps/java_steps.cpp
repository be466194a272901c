/*
 * Settles which Java executable a launch runs and then proves that it starts. choose_java stores a
 * bare path with an empty processor in `launch.java`; check_java reads that path and replaces the
 * whole value with what the check found, so it has to run second.
 */
#include "game/launch/steps/java_steps.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "game/java/launch_java_check.h"
#include "game/java/runtime_layout.h"
#include "game/java/system_java.h"
#include "game/launch/steps/launch_java.h"

namespace fernwick::game::launch::steps {
namespace {

namespace fs = std::filesystem;
using Outcome = std::expected<void, GameError>;

std::string java_path_of(const LaunchContext& launch) {
  std::string configured = configured_java_path(launch);
  if (!configured.empty()) return configured;
  const auto runtime = launch_runtime_of(launch.installation);
  // No runtime comes back when the version files give none, and jre-legacy then stands in, so the
  // path below always has a component to look for.
  const std::string component = runtime ? runtime->component : "jre-legacy";
  log::logger("game::bootstrap::builder")
      .info("No custom java path, using default runtime. java_version={}", component);
  const fs::path java = java::runtime_java_path(launch.installation.launch_dir, component);
  // The error_code overload turns a failed lookup into false instead of a throw, so a missing or
  // unreadable runtime falls through to the machine's own Java.
  if (std::error_code error; fs::is_regular_file(java, error)) return java.string();
  return java::default_java_executable();
}

}  // namespace

boost::asio::awaitable<Outcome> choose_java(LaunchContext& launch) {
  launch.java = {.path = java_path_of(launch), .arch = {}};
  co_return Outcome{};
}

boost::asio::awaitable<Outcome> check_java(LaunchContext& launch) {
  const std::string java = launch.java.path;
  log::logger("game::bootstrap::java").debug("Relocating Java executable: {}", java);
  const char* path_variable = std::getenv("PATH");
  // The probe captures `java` by reference; the local lives in the coroutine frame and outlasts
  // the await. getenv answers null when PATH is unset, which is passed on as an empty text.
  auto probe = run_blocking("Java probe", [&java, path_variable] {
    return java::check_launch_java(java, path_variable ? path_variable : "");
  });
  auto checked = co_await std::move(probe);
  if (!checked)
    co_return std::unexpected(
        GameError(GameErrorKind::kAnyError,
                  fmt::format("Failed to initialize Java runtime: {}", checked.error())));
  launch.java = std::move(*checked);
  co_return Outcome{};
}

}  // namespace fernwick::game::launch::steps
