/*
 * Recognises which launcher's export an unpacked folder holds by asking a fixed table of readers,
 * first about the folder itself and then about its direct sub-folders, and hands back a pointer to
 * the matching reader, which is shared and not the caller's to free.
 */
#include "import/archive/format_probe.h"

#include <array>
#include <system_error>

#include "import/readers/folder_readers.h"
#include "import/readers/mmc_reader.h"

namespace fernwick::import::archive {
namespace fs = std::filesystem;
namespace {

struct Candidate {
  std::string_view kind_name;
  const installation::InstanceReader* reader;
};

template <class Reader>
const Reader& confined(Reader& reader) {
  reader.confine_icons();
  return reader;
}

// Built once, on the first call; the readers are static as well because the table keeps pointers
// to them. Order decides ties: a folder that passes two tests is taken for the earlier row.
const std::array<Candidate, 5>& candidates() {
  static readers::MmcReader mmc{readers::kPrismRoots};
  static readers::CurseForgeReader curseforge;
  static readers::ModrinthReader modrinth;
  static readers::GdLauncherReader gdlauncher;
  static readers::AtLauncherReader atlauncher;
  static const std::array<Candidate, 5> table = {{
      {"prism", &confined(mmc)},
      {"curseforge", &confined(curseforge)},
      {"modrinth", &confined(modrinth)},
      {"gdlauncher", &confined(gdlauncher)},
      {"atlauncher", &confined(atlauncher)},
  }};
  return table;
}

std::optional<ProbedFormat> format_of(const fs::path& folder) {
  for (const Candidate& candidate : candidates()) {
    if (candidate.reader->is_instance_dir(folder))
      return ProbedFormat{candidate.reader, candidate.kind_name, folder};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProbedFormat> probe_instance_format(const fs::path& folder) {
  if (auto format = format_of(folder)) return format;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    std::error_code entry_ec;
    // symlink_status reports a link as a link, and an entry that cannot be examined is skipped
    // without ending the search.
    if (!fs::is_directory(it->symlink_status(entry_ec))) continue;
    if (auto format = format_of(it->path())) return format;
  }
  return std::nullopt;
}

}  // namespace fernwick::import::archive
