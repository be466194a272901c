#pragma once

#include <cstdint>

namespace fernwick::content::providers {

/// The most a source's answer to a search may hold. A page of hits is some kilobytes (a hundred
/// Modrinth hits, or fifty CurseForge mods with their latest files, a few hundred), so 16 MiB
/// leaves room to spare; a longer answer fails as it arrives ("response body exceeds the 16 MiB
/// limit"), unread past the bound or not read at all when its length is announced, instead of
/// being held and parsed whole.
inline constexpr std::uint64_t kSearchAnswerLimit = std::uint64_t{16} << 20;

}  // namespace fernwick::content::providers
