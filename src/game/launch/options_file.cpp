/*
 * Rewrites one setting in the text of the game's options, line by line, and writes to disk only
 * when the text comes out different.
 */
#include "game/launch/options_file.h"

#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace fernwick::game::launch {

std::string with_fullscreen(std::string_view text, bool fullscreen) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    const bool has_newline = end != std::string_view::npos;
    if (!has_newline) end = text.size();
    auto line = text.substr(start, end - start);
    // The "\r" is taken off before the line is tested and put back afterwards, so
    // "fullscreen:false\r\n" becomes "fullscreen:true\r\n".
    const bool has_return = line.ends_with('\r');
    if (has_return) line.remove_suffix(1);
    if (line.starts_with("fullscreen:")) {
      result += fullscreen ? "fullscreen:true" : "fullscreen:false";
    } else {
      result += line;
    }
    if (has_return) result += '\r';
    if (has_newline) result += '\n';
    // Without a newline, end is the text's size, so start passes it and the loop ends; a text that
    // ends in a newline gains no extra line.
    start = end + 1;
  }
  return result;
}

void adjust_options_file(const std::filesystem::path& game_directory,
                         std::optional<bool> fullscreen) {
  if (!fullscreen) return;
  const auto path = game_directory / "options.txt";
  const auto text = platform::read_file_bytes(path);
  if (!text) return;
  const auto changed = with_fullscreen(*text, *fullscreen);
  if (changed == *text) return;
  try {
    platform::atomic_write_file(path, changed);
  } catch (const std::exception&) {
    // The game then starts with the choice it had before; nothing else depends on the file.
  }
}

}  // namespace fernwick::game::launch
