#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/sources/launcher_kind.h"
#include "import/sources/launcher_source.h"
#include "import/sources/source_environment.h"

namespace fernwick::import::sources {

/// The source of every launcher kind, built once over one environment.
class LauncherSources {
 public:
  explicit LauncherSources(SourceEnvironment environment);
  ~LauncherSources();
  LauncherSources(const LauncherSources&) = delete;
  LauncherSources& operator=(const LauncherSources&) = delete;

  const LauncherSource& source(LauncherKind kind) const;

 private:
  struct Readers;
  SourceEnvironment environment_;
  std::unique_ptr<Readers> readers_;
  std::vector<std::unique_ptr<LauncherSource>> sources_;
};

/// A source together with the root it works on.
struct ResolvedSource {
  const LauncherSource* source = nullptr;
  std::filesystem::path root;
};

/// The first candidate root the source accepts, base folders first.
std::optional<std::filesystem::path> find_launcher_root(
    const LauncherSource& source, const std::vector<std::filesystem::path>& base_dirs);

/// The kind's source and root: the folder the player picked ("import.error.noInstancesInFolder"
/// when the source does not accept it), else the one found below the base folders
/// ("import.error.notInstalled"). Throws ImportError.
ResolvedSource resolve_launcher_source(const LauncherSources& sources, LauncherKind kind,
                                       const std::optional<std::string>& root);

}  // namespace fernwick::import::sources
