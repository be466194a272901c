/*
 * Turns refused Xbox and Minecraft sign-in answers into sentences for the user. For Xbox the code
 * in the body goes first and the status is the fallback; for Minecraft only the status counts.
 */
#include "accounts/microsoft/error_hints.h"

#include <fmt/format.h>

#include "accounts/microsoft/wire_records.h"
#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::accounts::microsoft {
namespace {

// A body that serde cannot read as the record counts as having no code, so the caller can go on to
// the status.
std::optional<std::int64_t> xerr_code(std::string_view body) {
  try {
    return serde::from_json<XstsError>(body).x_err;
  } catch (const serde::Error&) {
    return std::nullopt;
  }
}

std::string xerr_text(std::int64_t code) {
  switch (code) {
    case 2148916233:
      return "this Microsoft account has no Xbox profile — sign in at xbox.com once to create one";
    case 2148916235: return "Xbox Live is not available in this account's country/region";
    case 2148916236:
    case 2148916237: return "this account requires adult verification (Xbox Korea)";
    case 2148916238:
      return "this is a child account; an adult must add it to a Microsoft Family first";
    // An unlisted code is still shown by number, for example "Xbox sign-in error (XErr 42)".
    default: return fmt::format("Xbox sign-in error (XErr {})", code);
  }
}

}  // namespace

std::optional<std::string> xsts_error_message(std::uint16_t status, std::string_view body) {
  // The code wins over the status: a 503 whose body carries 2148916238 gives the child account
  // text, not the outage text.
  if (const auto code = xerr_code(body)) return xerr_text(*code);
  if (status >= 500 && status <= 599)
    return "Xbox sign-in is temporarily unavailable; try again later";
  return std::nullopt;
}

std::optional<std::string> minecraft_login_error_message(std::uint16_t status,
                                                         std::string_view /*body*/) {
  if (status == 404) return "this Microsoft account does not own Minecraft: Java Edition";
  if (status >= 500 && status <= 599) {
    return "Minecraft sign-in is temporarily unavailable (Mojang service outage); try again later";
  }
  // Other refusals, such as a 401, get no hint.
  return std::nullopt;
}

}  // namespace fernwick::accounts::microsoft
