/*
 * Collects possible Java executables from the environment, the install folders and the runtime
 * folders, then reduces them to existing files without repeats. The gathering steps only build
 * paths and may name files that do not exist; the single filter at the end removes those. Source
 * order is kept throughout, so an earlier source wins when two give the same path.
 */
#include "game/java/java_candidates.h"

#include <cstdlib>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/known_folders.h"
#include "platform/system_info.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

fs::path java_in_home(const fs::path& home) {
  return home / "bin" / std::string(platform::kJavaExecutable);
}

/// The entries of `folder`; nothing when it cannot be listed.
std::vector<fs::path> list_folder(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return entries;
  // The error_code forms keep a folder that fails midway from throwing; the entries read up to
  // then are still returned.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    entries.push_back(it->path());
  }
  return entries;
}

// Walks three levels, component, platform and home. A stray file at one of the upper levels cannot
// be listed as a folder and so adds nothing.
void append_runtimes(const fs::path& root, std::vector<fs::path>& candidates) {
  for (const auto& component : list_folder(root)) {
    for (const auto& platform_folder : list_folder(component)) {
      for (const auto& home : list_folder(platform_folder)) {
        candidates.push_back(java_in_home(home));
      }
    }
  }
}

bool exists_as_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::vector<fs::path> search_path_folders(std::string_view path_variable) {
  std::vector<fs::path> folders;
  while (!path_variable.empty()) {
    const auto colon = path_variable.find(':');
    const auto part = path_variable.substr(0, colon);
    if (!part.empty()) folders.emplace_back(part);
    // Needed to end the loop: without a colon, `colon + 1` wraps to 0, nothing would be removed
    // and the last part would be added forever. "/a::/b" gives "/a" and "/b".
    if (colon == std::string_view::npos) break;
    path_variable.remove_prefix(colon + 1);
  }
  return folders;
}

DiscoverySources DiscoverySources::from_system() {
  DiscoverySources sources;
  sources.java_home = environment("JAVA_HOME");
  sources.path_variable = environment("PATH");
  sources.install_folders = {"/usr/lib/jvm", "/opt"};
  sources.runtime_folders = {platform::default_game_dir() / "runtime"};
  return sources;
}

std::vector<fs::path> discover_java_candidates(const DiscoverySources& sources) {
  std::vector<fs::path> candidates;
  // An empty JAVA_HOME would otherwise give a path relative to the current folder.
  if (sources.java_home && !sources.java_home->empty()) {
    candidates.push_back(java_in_home(*sources.java_home));
  }
  if (sources.path_variable) {
    for (const auto& folder : search_path_folders(*sources.path_variable)) {
      candidates.push_back(folder / std::string(platform::kJavaExecutable));
    }
  }
  for (const auto& folder : sources.install_folders) {
    for (const auto& home : list_folder(folder)) candidates.push_back(java_in_home(home));
  }
  for (const auto& root : sources.runtime_folders) append_runtimes(root, candidates);

  std::vector<fs::path> kept;
  std::set<fs::path> seen;
  for (auto& candidate : candidates) {
    if (!exists_as_file(candidate)) continue;
    std::error_code error;
    // The absolute path serves only to spot repeats; the candidate is kept as it was spelled.
    // Links are not resolved, so two links to one Java remain two candidates.
    fs::path key = fs::absolute(candidate, error);
    if (error) key = candidate;
    if (seen.insert(key).second) kept.push_back(std::move(candidate));
  }
  return kept;
}

}  // namespace fernwick::game::java
