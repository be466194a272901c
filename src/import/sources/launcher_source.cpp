/*
 * Holds the defaults that a launcher source may override, the shared sort by name, and the
 * conversion between a launcher kind and its text.
 */
#include "import/sources/launcher_source.h"

#include <algorithm>

#include <fmt/format.h>

#include "import/instance/import_error.h"
#include "import/instance/import_progress.h"
#include "import/sources/launcher_kind.h"
#include "serde/json.h"

namespace fernwick::import::sources {

std::uint32_t LauncherSource::count_instances(const std::filesystem::path& root) const {
  // Costs a full scan, as each instance is read just to be counted; the size is then brought down
  // to 32 bits by capped_count.
  return instance::capped_count(scan_instances(root).size());
}

bool LauncherSource::is_unsupported(const std::vector<std::filesystem::path>& /*base_dirs*/) const {
  return false;
}

void sort_by_name(std::vector<instance::ImportableInstance>& instances) {
  std::ranges::stable_sort(instances, {}, &instance::ImportableInstance::name);
}

LauncherKind parse_launcher_kind(std::string_view text) {
  // Compares with the texts launcher_kind_name gives, so parsing and naming cannot drift apart. A
  // kind missing from kAllLauncherKinds would be refused as unknown.
  for (const LauncherKind kind : kAllLauncherKinds) {
    if (launcher_kind_name(kind) == text) return kind;
  }
  throw instance::ImportError(fmt::format("Unknown launcher: {}", text));
}

std::string_view launcher_kind_name(LauncherKind kind) { return serde::enum_text(kind); }

}  // namespace fernwick::import::sources
