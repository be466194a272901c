#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "import/sources/launcher_profiles.h"
#include "import/sources/launcher_source.h"
#include "import/sources/source_environment.h"

namespace fernwick::import::sources {

/// The official launcher and TLauncher: one game folder whose profiles file lists the
/// instances (the profile key is the id).
class ProfilesFileSource : public LauncherSource {
 public:
  ProfilesFileSource(std::string profiles_file, const SourceEnvironment& environment)
      : profiles_file_(std::move(profiles_file)), environment_(environment) {}

  std::vector<std::filesystem::path> candidate_roots(
      const std::vector<std::filesystem::path>& base_dirs) const override;
  bool looks_like_root(const std::filesystem::path& folder) const override;
  std::optional<std::filesystem::path> resolve_root(
      const std::filesystem::path& folder) const override;
  std::vector<instance::ImportableInstance> scan_instances(
      const std::filesystem::path& root) const override;
  installation::ImportedInstallation import_by_id(
      const std::filesystem::path& root, std::string_view id,
      const installation::ImportContext& context) const override;

  /// One profile as an instance; nothing without a usable game version.
  std::optional<instance::ImportedInstance> profile_to_instance(
      const std::string& id, const LauncherProfile& profile,
      const std::filesystem::path& root) const;

 private:
  std::string profiles_file_;
  const SourceEnvironment& environment_;
};

}  // namespace fernwick::import::sources
