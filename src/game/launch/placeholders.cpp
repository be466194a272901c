/*
 * Builds the result in one walk over the text: the stretch before each "${" is copied, then either
 * the value or the bare "${".
 */
#include "game/launch/placeholders.h"

namespace fernwick::game::launch {

std::string replace_placeholders(const PlaceholderMap& values, std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    const auto open = text.find("${", position);
    if (open == std::string_view::npos) break;
    // An opening without a closing brace leaves the loop, and the rest is copied as written after
    // it.
    const auto close = text.find('}', open + 2);
    if (close == std::string_view::npos) break;
    result.append(text.substr(position, open - position));
    const auto placeholder = text.substr(open, close - open + 1);
    if (const auto found = values.find(placeholder); found != values.end()) {
      result += found->second;
      position = close + 1;
    } else {
      // Not ours: keep the "${" and look again right after it, so "${a${b}" still finds ${b}.
      result += "${";
      position = open + 2;
    }
  }
  // Also copies the tail behind the last placeholder.
  result.append(text.substr(position));
  return result;
}

}  // namespace fernwick::game::launch
