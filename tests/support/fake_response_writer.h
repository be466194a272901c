#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "support/fake_response.h"

namespace fernwick::test::detail {

/// Writes `response` as the answer to `request`, misbehaving as the response asks. Answers
/// whether the connection may carry another request.
boost::asio::awaitable<bool> write_fake_response(boost::beast::tcp_stream& stream,
                                                 const RecordedRequest& request,
                                                 FakeResponse response, bool keep_alive);

/// Applies a single "bytes=" Range of the request to a 200 answer: 206 with the slice, or 416
/// when the range lies outside the body. Other answers and requests stay as they are.
void apply_range(const RecordedRequest& request, FakeResponse& response);

}  // namespace fernwick::test::detail
