#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/versions/loader_version_lists.h"

namespace fernwick::game::versions {

/// The bare Forge version of each maven version text: the text between the first and the last
/// "-" (1.7.10-10.13.4.1614-1.7.10 gives 10.13.4.1614), or everything after a single "-"
/// (1.20.1-47.2.0 gives 47.2.0). A text without "-" is kept whole.
std::vector<std::string> forge_version_from_maven(const std::vector<std::string>& maven_versions);

/// One entry per game version of the maven index, in the index's order: `recommended` and
/// `latest` from the promotions ("<v>-recommended", "<v>-latest"); without a latest promotion,
/// the first of the entry's versions, or the empty text.
std::vector<ForgeVersion> build_forge_versions(const ForgeMavenIndex& index,
                                               const ForgeLatestVersionsInfo& promotions);

}  // namespace fernwick::game::versions
