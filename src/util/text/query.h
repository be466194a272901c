#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::util::text {

/// What a "+" in a query stands for: itself (the query of a URL as our own links and the page
/// write it) or a space (HTML forms, application/x-www-form-urlencoded).
enum class PlusSign { kItself, kSpace };

/// One piece of a query, split at its first "=".
struct QueryField {
  std::string name;        ///< decoded
  std::string value;       ///< decoded; empty when the piece holds no "="
  std::string raw_value;   ///< the value as the query spelled it
  bool has_value = false;  ///< whether the piece held a "="
};

/// Splits a query (the text after "?", without it) at every "&" and each piece at its first
/// "="; empty pieces are skipped. Names and values are percent-decoded as percent_decode does
/// ("%XY" becomes its byte, "%00" included; a "%" without two hex digits stays as it is), after
/// "+" became a space when `plus` says so. The decoded text is raw bytes, not necessarily UTF-8:
/// each caller decides what to do with bytes that are not.
std::vector<QueryField> decode_query(std::string_view query, PlusSign plus);

/// The first field named exactly `name` that holds a "=".
const QueryField* first_field(std::span<const QueryField> fields, std::string_view name);

/// The last field named exactly `name` that holds a "=".
const QueryField* last_field(std::span<const QueryField> fields, std::string_view name);

/// The decoded value of the first field named `name` that holds a "=", or none.
std::optional<std::string> first_value(std::string_view query, std::string_view name,
                                       PlusSign plus);

}  // namespace fernwick::util::text
