/*
 * Answers which Java is wanted, first from the copied settings alone, then from the version files
 * on disk.
 */
#include "game/launch/steps/launch_java.h"

#include "game/launch/prepare_command.h"
#include "game/launch/version_chain.h"

namespace fernwick::game::launch::steps {

std::string configured_java_path(const LaunchContext& launch) {
  // Presence decides, not content: an installation path of "" hides a launcher default of
  // "/opt/java" and so selects the version's runtime.
  if (launch.installation.java_path) return *launch.installation.java_path;
  return launch.settings.java_path.value_or("");
}

std::optional<versions::JavaVersion> launch_runtime_of(const LaunchInstallation& installation) {
  const auto top_id = launch_version_id(installation);
  if (!top_id) return std::nullopt;
  auto chain =
      load_version_chain(installation.launch_dir / "versions", *top_id, installation.version);
  // An unreadable chain and one without a Java version answer alike; the caller picks the
  // fallback.
  if (!chain || !chain->java_version) return std::nullopt;
  return chain->java_version;
}

}  // namespace fernwick::game::launch::steps
