/*
 * Turns a version's library list into download jobs plus a table of the native jars to unpack
 * later. Each library is filtered by rules and processor, then goes either through its downloads
 * block or, without one, through a path worked out from its name. Both ways check the path before
 * a job is added, and a native jar enters the table only after its job was queued. Filling in
 * artifacts beforehand moves a library from the second way to the first.
 */
#include "game/install/library_jobs.h"

#include <algorithm>

#include "archive/entry_guard.h"
#include "game/install/maven_coordinate.h"

namespace fernwick::game::install {
namespace fs = std::filesystem;
using net::download::DownloadJob;
using versions::DownloadItem;
using versions::Library;

namespace {

// `relative` below `libraries_dir`, or nothing when it would leave it.
std::optional<fs::path> library_target(const fs::path& libraries_dir, std::string_view relative) {
  auto checked = archive::checked_entry_path(relative);
  if (!checked) return std::nullopt;
  return libraries_dir / *checked;
}

// The jar's job is already queued when this runs, so a refused key only keeps the jar from being
// unpacked, not from being downloaded. A refused key becomes an empty path and therefore differs
// from any key that has text.
void add_native(NativesTable& natives, const std::string& key, const fs::path& jar) {
  if (archive::checked_entry_path(key).value_or(fs::path()) != fs::path(key))
    return;  // the key names a folder
  auto& jars = natives[key];
  if (std::find(jars.begin(), jars.end(), jar) == jars.end()) jars.push_back(jar);
}

// On true the new job is the last one in the plan; callers read its path from plan.jobs.back() and
// must do so before anything else is queued.
bool queue_item(LibraryPlan& plan, const fs::path& libraries_dir, const DownloadItem& item) {
  const auto target = library_target(libraries_dir, item.path);
  if (!target) return false;
  plan.jobs.push_back({artifact_url(item), *target, item.sha1, item.size});
  return true;
}

// A library with a natives map but no downloads block queues nothing here. For the others the job
// carries an empty SHA-1 and size 0, since the library entry supplies neither, and an empty `url`
// counts the same as a missing one.
void plan_without_downloads(LibraryPlan& plan, const Library& library,
                            const fs::path& libraries_dir) {
  if (library.natives) return;
  const auto coordinate = parse_library_name(library.name);
  if (!coordinate) return;
  const std::string relative = maven_relative_path(*coordinate);
  const auto target = library_target(libraries_dir, relative);
  if (!target) return;
  const std::string base =
      library.url && !library.url->empty() ? *library.url : std::string(kLibrariesHost);
  plan.jobs.push_back({join_repository_url(base, relative), *target, "", 0});
}

}  // namespace

std::string natives_classifier(const Library& library, const versions::RuleMachine& machine) {
  if (!library.natives) return {};
  const auto found = library.natives->find(std::string(machine.os_name));
  if (found == library.natives->end()) return {};
  std::string classifier = found->second;
  // Only "x86" gives 32; every other processor name, "aarch64" included, gives 64.
  const std::string bits = machine.arch == "x86" ? "32" : "64";
  // The 7 is the length of "${arch}". The inserted digits never contain the placeholder, so each
  // pass removes one and the loop ends: "natives-windows-${arch}" becomes "natives-windows-64".
  for (std::size_t at = classifier.find("${arch}"); at != std::string::npos;
       at = classifier.find("${arch}")) {
    classifier.replace(at, 7, bits);
  }
  return classifier;
}

LibraryPlan plan_library_jobs(const std::vector<Library>& libraries, const fs::path& libraries_dir,
                              const versions::RuleMachine& machine) {
  LibraryPlan plan;
  for (const Library& library : libraries) {
    if (!versions::rules_allow(library.rules, machine) ||
        !versions::library_matches_arch(library, machine.arch)) {
      continue;
    }
    if (!library.downloads) {
      plan_without_downloads(plan, library, libraries_dir);
      continue;
    }
    const std::string classifier = natives_classifier(library, machine);
    if (!classifier.empty() && library.downloads->classifiers) {
      const auto item = library.downloads->classifiers->find(classifier);
      if (item != library.downloads->classifiers->end() &&
          queue_item(plan, libraries_dir, item->second)) {
        add_native(plan.natives, classifier, plan.jobs.back().path);
      }
    }
    // This is not an alternative to the classifier above: one library can queue both its native
    // jar and its plain artifact.
    if (library.downloads->artifact &&
        queue_item(plan, libraries_dir, *library.downloads->artifact)) {
      // Skipping the colon gives the key: "g:a:1:natives-linux" is filed under "natives-linux",
      // the same kind of key the classifiers use.
      if (const std::size_t at = library.name.find(":natives-"); at != std::string::npos) {
        add_native(plan.natives, library.name.substr(at + 1), plan.jobs.back().path);
      }
    }
  }
  return plan;
}

void fill_library_artifacts(std::vector<Library>& libraries) {
  for (Library& library : libraries) {
    if (library.downloads || library.natives || !versions::rules_allow(library.rules)) continue;
    const auto coordinate = parse_library_name(library.name);
    if (!coordinate) continue;
    const std::string path = maven_relative_path(*coordinate);
    // The artifact names the file's own address, so it is never taken for anything else.
    const std::string base = library.url.value_or("");
    // Setting the downloads block makes plan_library_jobs() use this artifact instead of working
    // out the path itself. Without a repository the address stays empty, which artifact_url()
    // resolves to the libraries host.
    versions::LibraryDownload downloads;
    downloads.artifact = DownloadItem{.path = path,
                                      .sha1 = "",
                                      .size = 0,
                                      .url = base.empty() ? "" : join_repository_url(base, path)};
    library.downloads = std::move(downloads);
  }
}

std::string artifact_url(const DownloadItem& item) {
  if (item.url.empty()) return join_repository_url(kLibrariesHost, item.path);
  // An address that ends with "/" is a repository; any other is the file's own, whatever its
  // last segment is called (a release asset, a download link with a query).
  const std::string_view address =
      std::string_view(item.url).substr(0, item.url.find_first_of("?#"));
  // The query and fragment are cut off before this test, so a slash inside them does not count:
  // "a.jar?dir=x/" is tested as "a.jar" and stays a file address.
  if (address.ends_with('/')) return join_repository_url(item.url, item.path);
  return item.url;
}

}  // namespace fernwick::game::install
