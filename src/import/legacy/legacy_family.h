#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::import::legacy {

/// "1.12" of "1.12.2", "b1.7" of "b1.7.3": leading lower-case letters, digits, ".", digits;
/// nothing for another shape, and nothing for "26.1".
std::optional<std::string> family_prefix(std::string_view text);

/// The family with the loader of `id` in front ("Forge-1.12", "Fabric-1.20"); "unknown" without
/// a family; a family already marked stays.
std::string family_with_loader(std::string_view id, const std::optional<std::string>& family);

}  // namespace fernwick::import::legacy
