#pragma once

#include <cstddef>
#include <string_view>

namespace fernwick::platform {

/// The most bytes one file name may have (NAME_MAX of the file systems the launcher writes to).
inline constexpr std::size_t kNameMax = 255;

/// `name` as the stem of a name that adds `added` bytes to it: whole while both fit in
/// kNameMax, else cut from its end, never inside a UTF-8 character, until they do. Temporary
/// names beside a file take it, so a file whose name is as long as a name may be still has one.
std::string_view name_leaving_room(std::string_view name, std::size_t added);

}  // namespace fernwick::platform
