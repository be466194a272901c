/*
 * Turns arbitrary bytes into a JSON string literal, repairing the UTF-8 before quoting.
 */
#include "shell/json_text.h"

#include "serde/writer.h"
#include "util/text/utf8.h"

namespace fernwick::shell {

std::string json_quote(std::string_view text) {
  std::string out;
  serde::Writer(out).string(util::text::utf8_lossy(text));
  return out;
}

}  // namespace fernwick::shell
