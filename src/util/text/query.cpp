/*
 * Splits a query string into decoded fields and finds fields by name. Splitting comes before
 * decoding, so an encoded "&" or "=" stays part of its name or value.
 */
#include "util/text/query.h"

#include <algorithm>

#include "util/text/percent.h"

namespace fernwick::util::text {
namespace {

std::string decode_part(std::string_view text, PlusSign plus) {
  if (plus == PlusSign::kItself) return percent_decode(text);
  std::string spaced(text);
  // Must precede the decoding, or a plus sign written as "%2B" would also turn into a space:
  // "a+b%2Bc" becomes "a b+c".
  std::ranges::replace(spaced, '+', ' ');
  return percent_decode(spaced);
}

}  // namespace

// For example, "a=1&&b&c=x=y" gives a with "1", b without a value, and c with "x=y".
std::vector<QueryField> decode_query(std::string_view query, PlusSign plus) {
  std::vector<QueryField> fields;
  while (true) {
    const size_t end = query.find('&');
    // When no "&" is left, end is npos and substr takes the whole rest.
    const std::string_view piece = query.substr(0, end);
    if (!piece.empty()) {
      const size_t equals = piece.find('=');
      QueryField field;
      field.name = decode_part(piece.substr(0, equals), plus);
      if (equals != std::string_view::npos) {
        field.raw_value = std::string(piece.substr(equals + 1));
        field.value = decode_part(field.raw_value, plus);
        field.has_value = true;
      }
      fields.push_back(std::move(field));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return fields;
}

// The result points into the caller's fields, so it is valid only as long as they are; null means
// no match.
const QueryField* first_field(std::span<const QueryField> fields, std::string_view name) {
  const auto found = std::ranges::find_if(
      fields, [name](const QueryField& field) { return field.has_value && field.name == name; });
  return found == fields.end() ? nullptr : &*found;
}

const QueryField* last_field(std::span<const QueryField> fields, std::string_view name) {
  const auto found = std::ranges::find_if(
      fields.rbegin(), fields.rend(),
      [name](const QueryField& field) { return field.has_value && field.name == name; });
  return found == fields.rend() ? nullptr : &*found;
}

std::optional<std::string> first_value(std::string_view query, std::string_view name,
                                       PlusSign plus) {
  // Kept in a local because the pointer found next refers into it; the value is copied out before
  // it goes.
  const auto fields = decode_query(query, plus);
  const QueryField* field = first_field(fields, name);
  if (field == nullptr) return std::nullopt;
  return field->value;
}

}  // namespace fernwick::util::text
