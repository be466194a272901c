#pragma once

#include <string_view>

namespace fernwick::installations::registry {

/// True for a build placeholder such as "${file.jarVersion}": the text without surrounding
/// white space is at least two bytes long, begins with "${" and ends with "}". Mod metadata
/// readers treat such a field as absent.
bool is_placeholder_text(std::string_view text);

}  // namespace fernwick::installations::registry
