#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::accounts::callback {

/// The two parameters a sign-in callback carries.
struct CallbackQuery {
  std::optional<std::string> code;
  std::optional<std::string> state;
};

/// `code` and `state` of a request target: the part after the first "?", split at "&", each
/// piece at its first "=" (pieces without one skipped); names and values percent-decoded ("+"
/// stays "+"), names compared exactly, the raw value when its decoded bytes are not UTF-8; a
/// name given twice counts with its last value.
CallbackQuery parse_callback_query(std::string_view target);

/// Whether the request's first word is exactly "GET" and its target's path (before any "?")
/// equals `path` byte for byte. Words are split at any white space.
bool is_get_request_for(std::string_view request, std::string_view path);

/// The second white-space separated word of a request (its target), or none.
std::optional<std::string_view> request_target(std::string_view request);

/// Compares a received state with the expected one in time that does not depend on where the
/// two first differ.
bool state_matches(std::string_view received, std::string_view expected);

}  // namespace fernwick::accounts::callback
