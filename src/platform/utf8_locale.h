#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fernwick::platform {

/// The variables a child process needs to read and write non-ASCII file names when the
/// launcher's own environment names no UTF-8 character set (LANG unset, as in containers, or a
/// plain "C" locale): `LC_ALL=C.UTF-8`. Empty when the launcher's locale already is UTF-8, so
/// the player's own choice of language and formats reaches the child unchanged.
std::vector<std::pair<std::string, std::string>> utf8_locale_env();

}  // namespace fernwick::platform
