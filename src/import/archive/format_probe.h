#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "import/installation/instance_reader.h"

namespace fernwick::import::archive {

/// An instance format recognised in an unpacked archive.
struct ProbedFormat {
  const installation::InstanceReader* reader = nullptr;  ///< icons confined to the instance
  std::string_view kind_name;                            ///< "prism", "curseforge", ...
  std::filesystem::path folder;                          ///< the instance folder
};

/// The format of `folder` itself, else of the first sub-folder in listing order that passes a
/// marker test (MMC family, CurseForge app, Modrinth app, GDLauncher, ATLauncher, tested in
/// that order); nothing when none does. Links to folders are not followed.
std::optional<ProbedFormat> probe_instance_format(const std::filesystem::path& folder);

}  // namespace fernwick::import::archive
