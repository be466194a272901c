/*
 * Answers two questions about Java on this machine: whether a given file really is one, and which
 * one the search path finds first. The first runs the program and reads its output; the second
 * only looks at file type and permissions.
 */
#include "game/java/java_host_queries.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "game/java/java_candidates.h"
#include "game/java/java_probe.h"
#include "game/java/java_version_output.h"
#include "platform/system_info.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

namespace {

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  // Folders usually carry execute bits as well, so the type has to be checked before the
  // permissions.
  if (error || !fs::is_regular_file(status)) return false;
  constexpr auto kAnyExecute =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // One execute bit of any class is enough; whether this user may run the file is not tested.
  return (status.permissions() & kAnyExecute) != fs::perms::none;
}

}  // namespace

std::optional<std::string> check_java_path(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  // Only a Java names its version: any program that exits 0 is not one.
  auto output = probe_java_output(path);
  // A missing version and an empty one are treated alike, and both reject the file.
  if (!output || parse_java_version(*output).value_or("").empty()) return std::nullopt;
  return output;
}

std::optional<std::string> find_common_java(std::string_view path_variable) {
  for (const auto& folder : search_path_folders(path_variable)) {
    const fs::path candidate = folder / std::string(platform::kJavaExecutable);
    if (is_executable_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

std::optional<std::string> get_common_java() {
  const char* path_variable = std::getenv("PATH");
  if (path_variable == nullptr) return std::nullopt;
  return find_common_java(path_variable);
}

}  // namespace fernwick::game::java
