/*
 * Parses the profile text through its serde record, turning a thrown serde error into returned
 * text, and tells whether a processor applies to a side.
 */
#include "game/loaders/install_profile.h"

#include <algorithm>

#include <fmt/format.h>

#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::game::loaders {

// A list that is present but empty matches no side.
bool Processor::runs_on(std::string_view side) const {
  return !sides || std::ranges::find(*sides, side) != sides->end();
}

std::expected<InstallProfile, std::string> read_install_profile(std::string_view text) {
  try {
    return serde::from_json<InstallProfile>(text);
  } catch (const serde::Error& error) {
    return std::unexpected(fmt::format("Forge install profile: {}", error.what()));
  }
}

}  // namespace fernwick::game::loaders
