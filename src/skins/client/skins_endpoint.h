#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/http/request_options.h"

namespace fernwick::skins::client {

/// Largest answer read from the skin service.
inline constexpr std::uint64_t kServiceAnswerLimit = 1u << 20;

/// The skin service's base URL, read from the settings at every call: `skins_api_base_url`
/// without its trailing "/", or the built-in default when the setting is unset or nothing is
/// left of it once the slashes are gone.
std::string skins_api_base();

/// Whether the account's token may be sent to `base`: an https address, or plain http to this
/// machine (127.0.0.0/8, ::1, localhost).
bool may_carry_token(std::string_view base);

/// A request for "{base}/public/skins/{path}" with the account's token, at most
/// kServiceAnswerLimit of answer and the context label; one attempt. Throws SkinsError before
/// anything is sent when the base may not carry the token.
net::http::RequestOptions account_request(std::string method, std::string_view path,
                                          std::string context, std::string token);

}  // namespace fernwick::skins::client
