/*
 * Rebuilds request errors from credential endpoints with a fixed text in place of the body,
 * keeping the context, the status and any hint.
 */
#include "accounts/microsoft/credential_errors.h"

#include <string>

namespace fernwick::accounts::microsoft {

net::http::HttpRequestError without_body(const net::http::HttpRequestError& error) {
  using Kind = net::http::HttpRequestError::Kind;
  const std::string body(kWithheldBody);
  switch (error.kind()) {
    case Kind::Status:
      return net::http::HttpRequestError::status(error.context(), *error.status(), body);
    case Kind::StatusHinted:
      return net::http::HttpRequestError::status_hinted(error.context(), *error.status(), body,
                                                        error.hint());
    case Kind::Decode: {
      // A reader text may quote a value of the answer; only texts that quote nothing stay.
      const bool quotes = error.source().find('"') != std::string::npos;
      // A source such as: bad value "abc" is replaced as a whole, while one without a double quote
      // is kept.
      return net::http::HttpRequestError::decode(
          error.context(), *error.status(), body,
          quotes ? "the answer is not the expected record" : error.source());
    }
    // The wrapped last error passes through this function too, at whatever depth it is nested.
    case Kind::RetriesExhausted:
      return net::http::HttpRequestError::retries_exhausted(
          error.context(), error.url(), error.attempts(), without_body(*error.last()));
    // Other kinds come back unchanged, so a new kind that carries a body needs its own case.
    default: return error;
  }
}

}  // namespace fernwick::accounts::microsoft
