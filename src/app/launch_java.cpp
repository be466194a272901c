// The Java of a launch: the installation's own, the launcher default, or the runtime the game
// version asks for.
#include "app/launch_java.h"

#include <filesystem>

#include "core/log.h"
#include "game/java/runtime_layout.h"
#include "game/launch/version_chain.h"
#include "game/loader_install/installer_java.h"
#include "game/loaders/loader_version_file.h"

namespace fernwick::app {
namespace {

namespace fs = std::filesystem;
using game::launch::steps::LaunchContext;
using game::launch::steps::LaunchInstallation;

std::optional<game::loaders::LoaderKind> loader_kind_of(std::string_view type) {
  using game::loaders::LoaderKind;
  if (type == "Forge") return LoaderKind::Forge;
  if (type == "NeoForge") return LoaderKind::NeoForge;
  if (type == "Fabric") return LoaderKind::Fabric;
  if (type == "Quilt") return LoaderKind::Quilt;
  return std::nullopt;
}

}  // namespace

std::string configured_java_path(const LaunchContext& launch) {
  if (launch.installation.java_path) return *launch.installation.java_path;
  return launch.settings.java_path.value_or("");
}

std::optional<game::versions::JavaVersion> launch_runtime_of(
    const LaunchInstallation& installation) {
  std::string top_id = installation.version;
  if (installation.modloader_type) {
    const auto kind = loader_kind_of(*installation.modloader_type);
    if (!kind || !installation.modloader_version) return std::nullopt;
    top_id = game::loaders::loader_version_id(*kind, installation.version,
                                              *installation.modloader_version);
  }
  auto chain = game::launch::load_version_chain(installation.launch_dir / "versions", top_id,
                                                installation.version);
  if (!chain || !chain->java_version) return std::nullopt;
  return chain->java_version;
}

std::string launch_java_path(const LaunchContext& launch) {
  std::string configured = configured_java_path(launch);
  if (!configured.empty()) return configured;
  const auto runtime = launch_runtime_of(launch.installation);
  const std::string component = runtime ? runtime->component : "jre-legacy";
  log::logger("game::bootstrap::builder")
      .info("No custom java path, using default runtime. java_version={}", component);
  const fs::path java = game::java::runtime_java_path(launch.installation.launch_dir, component);
  if (std::error_code error; fs::is_regular_file(java, error)) return java.string();
  return game::loader_install::default_java_executable();
}

}  // namespace fernwick::app
