#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/loaders/forge_install.h"
#include "game/loaders/forge_installer.h"
#include "game/loaders/installer_location.h"
#include "game/loaders/loader_version_file.h"
#include "net/http/http_client.h"

// The Forge steps on the network and the disk: the installer from the loader's Maven, the game
// version, the installer's libraries and client processors run on a Java runtime, and the old
// installers' version file. NeoForge's installer takes the same steps.
namespace fernwick::game::loaders {

/// Where a loader's installers are published and which Java their processors run on.
struct InstallerSource {
  ModloaderType kind = ModloaderType::kForge;
  std::string maven_base;
  /// The runtime component of the processors' Java.
  std::string runtime_component;
  net::http::HttpClient client;
};

class InstallerSteps final : public ForgeSteps {
 public:
  explicit InstallerSteps(InstallerSource source) : source_(std::move(source)) {}

  /// Brings the installer to its Maven path below the libraries folder. Fails with "Forge
  /// installer download failed: {why}" or "No Downloaded files".
  Result download_installer(const ForgeRequest& request, const ForgeWay& way) override;
  Result install_vanilla(const ForgeRequest& request) override;
  /// Reads the downloaded installer, downloads its libraries, runs its client processors and
  /// writes the version file last.
  Result run_installer(const ForgeRequest& request, const ForgeWay& way) override;
  /// Game versions up to 1.12.2: the universal jar from the loader's Maven and the version file
  /// it carries, no processors and no installer (only a universal jar without a version file
  /// takes the old installer's).
  Result build_legacy_version(const ForgeRequest& request) override;
  /// Game versions up to 1.5.2: Forge's <classifier>.zip from the loader's Maven laid over the
  /// client jar as the loader's own jar, beside a version file that inherits the game version.
  Result build_jar_mod(const ForgeRequest& request, const ForgeWay& way) override;

  /// The runtime component the processors run on from now on.
  void use_runtime(std::string component) { source_.runtime_component = std::move(component); }

 private:
  /// Downloads one file of the loader's Maven to its path below the libraries folder and keeps
  /// it as the installer to read. Fails with "Forge {what} download failed: {why}".
  Result fetch_to_libraries(const ForgeRequest& request,
                            const std::expected<InstallerLocation, std::string>& location,
                            std::string_view what);
  Result install_from_downloaded(const ForgeRequest& request);
  /// Downloads a plan's libraries, runs its client processors and writes its version file.
  Result finish_plan(const ForgeRequest& request, const ForgeInstallRequest& installer,
                     ForgeInstallPlan plan);

  InstallerSource source_;
  std::optional<std::filesystem::path> installer_;
};

}  // namespace fernwick::game::loaders
