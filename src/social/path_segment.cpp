/*
 * Identifiers become single URL path segments here. path_segment encodes the raw text and passes
 * it to checked_segment, which callers with encoded text use directly.
 */
#include "social/path_segment.h"

#include <fmt/format.h>

#include "social/social_error.h"
#include "util/text/percent.h"

namespace fernwick::social {

std::string checked_segment(std::string_view context, std::string encoded) {
  // Checked after encoding, which leaves dots as they are: ".." is still ".." and is refused,
  // while "..." or "a%2Fb" passes.
  if (encoded.empty() || encoded == "." || encoded == "..")
    throw SocialError(fmt::format("{}: invalid identifier \"{}\"", context, encoded));
  return encoded;
}

std::string path_segment(std::string_view context, std::string_view identifier) {
  return checked_segment(context, util::text::url_encode(identifier));
}

}  // namespace fernwick::social
