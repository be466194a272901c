/*
 * Maps the tag text of an internally tagged variant to the position of its alternative, so the
 * order of the tags decides which record is read.
 */
#include "serde/tagged.h"

namespace fernwick::serde::detail {

std::string tagged_expecting(std::string_view name) {
  return "internally tagged enum " + std::string(name);
}

bool match_tag(std::string_view text, std::span<const std::string_view> tags, size_t& index,
               std::string& error) {
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == text) {
      index = i;
      return true;
    }
  }
  error = msg::unknown_variant(text, tags);
  return false;
}

}  // namespace fernwick::serde::detail
