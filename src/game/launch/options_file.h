#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::game::launch {

/// `text` with every "fullscreen:" line set to `fullscreen`; each line keeps its own ending and
/// the text its final line end (or lack of one).
std::string with_fullscreen(std::string_view text, bool fullscreen);

/// Writes the fullscreen choice into the game directory's options.txt. An unset choice, a missing
/// file or a file that already says so leaves it untouched; a changed file is replaced whole
/// through a temporary file. Failures are not the launch's concern and are dropped.
void adjust_options_file(const std::filesystem::path& game_directory,
                         std::optional<bool> fullscreen);

}  // namespace fernwick::game::launch
