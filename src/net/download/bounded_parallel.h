#pragma once

#include <cstddef>
#include <functional>

#include <boost/asio/awaitable.hpp>

namespace fernwick::net::download {

/// Runs `work(0)` ... `work(count - 1)` with at most `limit` (at least 1) of them in progress at
/// once, starting the next as soon as one ends, and returns when all have ended. All of them run
/// on one strand of the caller's executor, so they may share plain state; `work` should not throw
/// (a throw ends no other work and is rethrown here once all are done).
boost::asio::awaitable<void> for_each_bounded(
    std::size_t count, std::size_t limit,
    std::function<boost::asio::awaitable<void>(std::size_t)> work);

}  // namespace fernwick::net::download
