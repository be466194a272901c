#pragma once

#include <string>

#include "support/fake_response.h"

namespace fernwick::test {

/// An answer as a plain blocking client received it.
struct FetchedResponse {
  unsigned status = 0;
  HeaderList headers;
  std::string body;

  [[nodiscard]] std::optional<std::string> header(std::string_view name) const {
    return find_header(headers, name);
  }
};

/// Sends one request to an "http://host:port/path" URL on a fresh connection and waits for the
/// whole answer. Throws boost::system::system_error when the connection cannot be made or ends
/// before a complete answer. A small independent client for tests of servers and fakes.
FetchedResponse http_fetch(const std::string& url, const std::string& method = "GET",
                           const HeaderList& headers = {}, const std::string& body = {});

}  // namespace fernwick::test
