#pragma once

#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace fernwick::shell {

/// Appends to `out` what goes before the body of `response` on the wire, byte for byte what
/// beast's serializer sends: the status line, every field in its order, the blank line. The
/// answer must not be chunked (the bridge's answers all carry their length).
void append_response_head(std::string& out,
                          const boost::beast::http::response<boost::beast::http::string_body>& response);

}  // namespace fernwick::shell
