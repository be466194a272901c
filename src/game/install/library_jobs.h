#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/versions/library.h"
#include "game/versions/rules.h"
#include "net/download/download_job.h"

namespace fernwick::game::install {

/// Mojang's libraries host, the repository of libraries that name no other; tests reach a fake
/// through the host map.
inline constexpr std::string_view kLibrariesHost = "https://libraries.minecraft.net";

/// Native jars to unpack, by classifier key (the folder under versions/<id>/natives); each list
/// in the order the libraries were visited, every jar once.
using NativesTable = std::map<std::string, std::vector<std::filesystem::path>>;

/// The jobs of a version's libraries and the native jars among them.
struct LibraryPlan {
  std::vector<net::download::DownloadJob> jobs;
  NativesTable natives;
};

/// Plans the libraries for `machine`: a library its rules (or the processor in its name) exclude
/// queues nothing; of a library's classifiers only the natives classifier of the machine's
/// operating system is fetched; an artifact named "...:natives-<key>" is unpacked under that key.
/// A library without a downloads block is fetched from its repository (its `url`, or the
/// libraries host) at its Maven path; an artifact is fetched from its `url` as given, or, when
/// that is empty (the libraries host) or ends with "/" (a repository), from there joined with
/// its path. Paths that are absolute or hold ".." are not queued.
LibraryPlan plan_library_jobs(const std::vector<versions::Library>& libraries,
                              const std::filesystem::path& libraries_dir,
                              const versions::RuleMachine& machine);

/// The natives classifier of `library` on `os_name` ("natives-windows-${arch}" with ${arch}
/// replaced by 64 or 32 after the machine's processor), or empty when it has none.
std::string natives_classifier(const versions::Library& library,
                               const versions::RuleMachine& machine);

/// Gives every library its rules allow that has neither a downloads block nor natives, and whose
/// name reads as a coordinate, an artifact with its Maven path, an empty SHA-1, size 0 and, as
/// its `url`, its repository (`url`) joined with that path (empty without a repository).
void fill_library_artifacts(std::vector<versions::Library>& libraries);

/// Where an artifact is fetched: its own URL as given, unless that is empty (the libraries host)
/// or ends with "/" (a repository), when the host or repository is joined with its path.
std::string artifact_url(const versions::DownloadItem& item);

}  // namespace fernwick::game::install
