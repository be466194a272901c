#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::game::java {

/// Where discovery looks for Java executables. from_system() reads the real machine; tests fill
/// the fields themselves.
struct DiscoverySources {
  /// The value of JAVA_HOME: a Java home whose bin/java is a candidate.
  std::optional<std::string> java_home;
  /// The value of PATH: each folder's java is a candidate.
  std::optional<std::string> path_variable;
  /// Folders whose every entry may be a Java home (/usr/lib/jvm, /opt).
  std::vector<std::filesystem::path> install_folders;
  /// Runtime folders laid out as <component>/<platform>/<component>/bin/java, such as the
  /// runtimes the launcher installs into the game folder.
  std::vector<std::filesystem::path> runtime_folders;

  static DiscoverySources from_system();
};

/// The folders of a search-path value (":"-separated), in order. Empty entries, which would
/// mean the current folder, are left out: no probe runs a java from there.
std::vector<std::filesystem::path> search_path_folders(std::string_view path_variable);

/// The candidate executables in source order (JAVA_HOME, PATH, install folders, runtime
/// folders), keeping only regular files (links followed) and the first of each absolute path.
/// Nothing that cannot be read fails: it only contributes no candidate. Blocking.
std::vector<std::filesystem::path> discover_java_candidates(const DiscoverySources& sources);

}  // namespace fernwick::game::java
