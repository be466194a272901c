#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/java/runtime_records.h"

namespace fernwick::game::java {

/// One file of a runtime: where it lands below the root and how it is fetched.
struct RuntimeFile {
  std::string path;
  Download raw;
  /// The compressed form, fetched instead of `raw` when the manifest offers it.
  std::optional<Download> lzma;
  bool executable = false;
};

/// One symbolic link of a runtime; `target` is relative to the link's own folder.
struct RuntimeLink {
  std::string path;
  std::string target;
};

/// What a runtime manifest asks for, in path order. Entries whose path (or link target) would
/// leave the runtime's root are not part of it.
struct RuntimePlan {
  std::vector<std::string> directories;
  std::vector<RuntimeFile> files;
  std::vector<RuntimeLink> links;
  /// Paths of the entries that were refused.
  std::vector<std::string> refused;
};

/// Whether a link at `link_path` pointing at the relative `target` resolves inside the root.
bool is_contained_link(std::string_view link_path, std::string_view target);

/// Sorts the manifest's entries into directories, files and links. A "file" without downloads,
/// an entry of another type, and a link without a target are refused along with unsafe paths.
RuntimePlan plan_runtime(const JavaRuntimeManifest& manifest);

}  // namespace fernwick::game::java
