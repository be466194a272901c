/*
 * Parses one complete text into a Value, allowing only whitespace after it.
 */
#include "serde/json.h"

namespace fernwick::serde {

Value parse_value(std::string_view text) {
  Reader reader(text);
  Value value = detail::read_value(reader, true);
  reader.end_document();
  return value;
}

}  // namespace fernwick::serde
