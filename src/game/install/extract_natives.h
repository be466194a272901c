#pragma once

#include <expected>
#include <filesystem>

#include "archive/archive_error.h"

namespace fernwick::game::install {

/// Unpacks the native libraries (.so, .dll, .dylib, .jnilib; extensions compared exactly) of one
/// jar straight into `target` (folders inside the jar dropped), leaving every file already there
/// untouched, so of two jars of one classifier holding the same name the first one wins. Other
/// entries and names the archive guard refuses are passed over. Blocking.
std::expected<void, archive::ArchiveError> extract_natives(const std::filesystem::path& jar,
                                                           const std::filesystem::path& target);

}  // namespace fernwick::game::install
