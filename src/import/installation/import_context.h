#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace fernwick::installations::registry {
class InstallationService;
}

namespace fernwick::import::installation {

/// What an import needs of the rest of the launcher; the start-up wiring fills it from the
/// installation service and the content stores, tests with their own.
struct ImportContext {
  installations::registry::InstallationService* installations = nullptr;
  /// Places one content file (`folder`: "mods", "resourcepacks" or "shaderpacks") through the
  /// store serving its destination; throws on failure. Empty: a plain copy.
  std::function<void(const std::filesystem::path& source, const std::filesystem::path& destination,
                     std::string_view folder)>
      place_content;
  /// Lets the store serving a content folder that was moved into place take its files in, in
  /// the background. Empty: nothing.
  std::function<void(const std::filesystem::path& folder)> reconcile_content;
};

}  // namespace fernwick::import::installation
