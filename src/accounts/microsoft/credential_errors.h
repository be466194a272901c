#pragma once

#include "net/http/http_error.h"

namespace fernwick::accounts::microsoft {

/// The text shown in place of the body of an answer from a credential endpoint.
inline constexpr std::string_view kWithheldBody = "(body withheld)";

/// The same error with the response body withheld (also inside RetriesExhausted), so that no
/// token of a credential endpoint's answer reaches an error text or a log record.
net::http::HttpRequestError without_body(const net::http::HttpRequestError& error);

/// Plain failure of the sign-in chain that is not a request error, for example an Xbox answer
/// without a user hash.
class SignInError : public Error {
 public:
  using Error::Error;
};

}  // namespace fernwick::accounts::microsoft
