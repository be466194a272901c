/*
 * Builds one source per launcher kind and finds the root folder a source is to work on. The
 * constructor fills `sources_` in enum order, since source() uses the kind's number as the index.
 * resolve_launcher_source picks the source first, then takes either the folder the player gave or
 * the first accepted candidate below the base folders.
 */
#include "import/sources/launcher_sources.h"

#include "import/instance/import_error.h"
#include "import/instance/launcher_base_dirs.h"
#include "import/legacy/legacy_reader.h"
#include "import/readers/folder_readers.h"
#include "import/readers/mmc_reader.h"
#include "import/sources/profiles_file_source.h"
#include "import/sources/reader_source.h"
#include "util/file/file_name.h"

namespace fernwick::import::sources {
namespace fs = std::filesystem;

// Owns the readers that the ReaderSources are built over. LauncherSources declares `readers_`
// before `sources_`, so on destruction the sources go first and the readers after them.
struct LauncherSources::Readers {
  readers::MmcReader prism{readers::kPrismRoots};
  readers::MmcReader multimc{readers::kMultiMcRoots};
  readers::MmcReader polymc{readers::kPolyMcRoots};
  readers::CurseForgeReader curseforge;
  readers::ModrinthReader modrinth;
  legacy::LegacyLauncherReader legacy;
  readers::AtLauncherReader atlauncher;
  readers::GdLauncherReader gdlauncher;
};

LauncherSources::LauncherSources(SourceEnvironment environment)
    : environment_(std::move(environment)), readers_(std::make_unique<Readers>()) {
  // In the order of LauncherKind.
  sources_.push_back(std::make_unique<ReaderSource>(readers_->prism));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->multimc));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->polymc));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->curseforge));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->modrinth));
  // Passes the member, because the parameter `environment` has already been moved from. The two
  // profile-file launchers share one class and differ in the file name.
  sources_.push_back(std::make_unique<ProfilesFileSource>("launcher_profiles.json", environment_));
  sources_.push_back(std::make_unique<ProfilesFileSource>("TlauncherProfiles.json", environment_));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->legacy));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->atlauncher));
  sources_.push_back(std::make_unique<ReaderSource>(readers_->gdlauncher));
}

// Defined here, where Readers is a complete type; the unique_ptr to it could not be destroyed from
// the header.
LauncherSources::~LauncherSources() = default;

const LauncherSource& LauncherSources::source(LauncherKind kind) const {
  // kTLauncher is number 6 and so gets the seventh source pushed, the one for
  // TlauncherProfiles.json. A kind inserted in the enum needs its push at the same place; a number
  // past the end throws std::out_of_range.
  return *sources_.at(static_cast<std::size_t>(kind));
}

std::optional<fs::path> find_launcher_root(const LauncherSource& source,
                                           const std::vector<fs::path>& base_dirs) {
  // Candidates are tried in the order given and the search ends at the first match, so a second
  // installation of the same launcher is not reported.
  for (const fs::path& candidate : source.candidate_roots(base_dirs)) {
    if (source.looks_like_root(candidate)) return candidate;
  }
  return std::nullopt;
}

ResolvedSource resolve_launcher_source(const LauncherSources& sources, LauncherKind kind,
                                       const std::optional<std::string>& root) {
  const LauncherSource& source = sources.source(kind);
  // A folder given by the player is final: when the source refuses it, the call throws and does
  // not fall back to detection.
  if (root) {
    auto resolved = source.resolve_root(util::file::checked_path(*root));
    if (!resolved) throw instance::ImportError("import.error.noInstancesInFolder");
    // The result borrows the source from `sources`, which must outlive it.
    return {&source, std::move(*resolved)};
  }
  auto found = find_launcher_root(source, instance::launcher_base_dirs());
  if (!found) throw instance::ImportError("import.error.notInstalled");
  return {&source, std::move(*found)};
}

}  // namespace fernwick::import::sources
