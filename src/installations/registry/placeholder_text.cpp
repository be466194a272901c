/*
 * Recognises an unfilled placeholder by the ends of the trimmed text.
 */
#include "installations/registry/placeholder_text.h"

#include "util/text/utf8.h"

namespace fernwick::installations::registry {

bool is_placeholder_text(std::string_view text) {
  const std::string_view trimmed = util::text::trim_unicode_whitespace(text);
  // "${a}-${b}" passes too, "1.0-${b}" does not.
  return trimmed.size() >= 2 && trimmed.starts_with("${") && trimmed.ends_with('}');
}

}  // namespace fernwick::installations::registry
