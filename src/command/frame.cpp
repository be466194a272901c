/*
 * Turns a call's payload into parsed JSON for the argument readers and gives argument failures one
 * common wording.
 */
#include "command/frame.h"

#include "serde/json.h"

namespace fernwick::command::detail {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view text) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, text);
}

ParsedPayload parse_payload(const Call& call, std::string_view first_key, bool keep_order) {
  ParsedPayload parsed;
  if (call.payload.kind == Payload::Kind::kBytes) {
    // Not a failure yet: injected arguments can still be read, and read_field() throws at the
    // first one that needs the payload.
    parsed.bytes = true;
    return parsed;
  }
  try {
    parsed.value = serde::parse_value(call.payload.data);
    if (keep_order) parsed.ordered = serde::from_json<serde::OrderedValue>(call.payload.data);
  } catch (const serde::Error& error) {
    throw ArgumentError(invalid_args(first_key, call.name, error.what()));
  }
  return parsed;
}

}  // namespace fernwick::command::detail
