#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "core/error.h"
#include "core/runtime.h"

namespace fernwick::test {

/// Runs a coroutine to its end on a fresh single-threaded io_context and returns its result
/// (or rethrows its exception): the way a test calls asynchronous code.
template <class T>
T run_async(boost::asio::awaitable<T> task) {
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  io.run();
  // A transfer thread that has just resumed the task may still hold a copy of its executor;
  // the context must outlive that (the launcher's runtime waits the same way, at length).
  detail::BlockingInFlight::wait_until_none(std::chrono::milliseconds(200));
  return result.get();
}

/// The text of the launcher error the coroutine ends with, or "no error" when it succeeds.
template <class T>
std::string run_async_error(boost::asio::awaitable<T> task) {
  try {
    run_async(std::move(task));
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

/// ASSERT_* for coroutine bodies: records the failure and ends the body.
#define CO_ASSERT(condition)                \
  if (!(condition)) {                       \
    ADD_FAILURE() << "failed: " #condition; \
    co_return;                              \
  }

/// Runs a coroutine, and whatever it starts, on a fresh single-threaded io_context until the
/// coroutine ends; fails the test when it has not ended by the deadline (a hang).
void run_until_done(std::function<boost::asio::awaitable<void>(boost::asio::any_io_executor)> body,
                    std::chrono::seconds deadline = std::chrono::seconds(30));

/// A loopback port on which nothing listens, so that connecting is refused; it stays reserved
/// for the test process, so nothing else can come to listen there.
std::uint16_t refused_port();

}  // namespace fernwick::test
