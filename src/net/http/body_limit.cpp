/*
 * Builds the failure for an oversized body, and recognises it later by rebuilding the same message
 * and comparing text.
 */
#include "net/http/body_limit.h"

#include <algorithm>

#include <fmt/format.h>

namespace fernwick::net::http {

TransferFailure body_over_limit(std::uint64_t limit) {
  return {.kind = TransferFailure::Kind::Read,
          .message = fmt::format("response body exceeds the {} limit", byte_size_text(limit))};
}

bool is_body_over_limit(const TransferFailure& failure, std::uint64_t request_limit) {
  // The text comparison tells this failure from other Read failures, such as a broken connection.
  return failure.kind == TransferFailure::Kind::Read &&
         failure.message == body_over_limit(std::min(request_limit, kMemoryBodyLimit)).message;
}

}  // namespace fernwick::net::http
