#include "coop/tunnel/tunnel_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "core/runtime.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;

// A lobby's tunnel task still runs on the tunnel thread when the launcher's runtime goes: the
// runtime lets it finish and hand its end back before the context it hands it to is destroyed.
TEST(TunnelThread, ARuntimeThatGoesWhileATaskRunsThereLetsItHandItsEndBackFirst) {
  auto runtime = std::make_unique<Runtime>(2);
  std::promise<void> started;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const auto task = [&started, ended]() -> asio::awaitable<void> {
    started.set_value();
    asio::steady_timer pause(co_await asio::this_coro::executor);
    pause.expires_after(std::chrono::milliseconds(300));
    co_await pause.async_wait(asio::use_awaitable);
    ended->store(true);
  };
  asio::co_spawn(runtime->executor(), run_on_tunnel_thread(task()), asio::detached);
  started.get_future().wait();
  runtime.reset();
  EXPECT_TRUE(ended->load());
  // Whatever the task's end queued on the tunnel thread has run once this has.
  asio::post(tunnel_thread(), asio::use_future).get();
}

}  // namespace
}  // namespace fernwick::coop::tunnel
