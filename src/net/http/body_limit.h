#pragma once

#include <cstdint>

#include "net/http/transfer.h"

namespace fernwick::net::http {

/// The Read failure of an answer whose body passes the memory limit `limit` of its request.
TransferFailure body_over_limit(std::uint64_t limit);

/// Whether `failure` is the body_over_limit of a request whose body limit is `request_limit`
/// (values above kMemoryBodyLimit count as kMemoryBodyLimit). Another attempt would bring the
/// same body, so such a failure is never repeated.
bool is_body_over_limit(const TransferFailure& failure, std::uint64_t request_limit);

}  // namespace fernwick::net::http
