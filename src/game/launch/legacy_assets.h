#pragma once

#include <filesystem>

namespace fernwick::game::launch {

/// The name of the asset index of the oldest versions, whose assets are stored by name in
/// assets/virtual/pre-1.6 and read by the game from its own resources folder.
inline constexpr const char* kPre16AssetIndex = "pre-1.6";

/// Copies the files below `legacy` into `resources` under the same names, leaving every file
/// already there as it is. Links are not followed; a file that cannot be copied is passed over.
/// Blocking.
void copy_legacy_assets(const std::filesystem::path& legacy,
                        const std::filesystem::path& resources);

}  // namespace fernwick::game::launch
