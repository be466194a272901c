#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/ip_info/ip_info.h"
#include "support/log_capture.h"

namespace fernwick::net::ip_info {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// A lookup whose requests wait at a gate until the test opens it, so that several callers are
// surely waiting on one request.
class IpInfoLookupTest : public ::testing::Test {
 protected:
  IpInfoLookup make_lookup() {
    return IpInfoLookup(
        [this]() -> asio::awaitable<std::expected<IpInfo, std::string>> {
          ++requests_;
          asio::steady_timer gate(io_, asio::steady_timer::time_point::max());
          gate_ = &gate;
          co_await gate.async_wait(asio::as_tuple(asio::use_awaitable));
          gate_ = nullptr;
          co_return next_;
        },
        [this] { return now_; });
  }

  // Starts `callers` lookups at once, lets them all reach their wait, then answers.
  std::vector<std::optional<IpInfo>> run_callers(IpInfoLookup& lookup, int callers) {
    std::vector<std::optional<IpInfo>> results(callers);
    for (int i = 0; i < callers; ++i) {
      asio::co_spawn(
          io_, [&, i]() -> asio::awaitable<void> { results[i] = co_await lookup.fetch(); },
          asio::detached);
    }
    io_.poll();
    if (gate_ != nullptr) gate_->cancel();
    io_.run();
    io_.restart();
    return results;
  }

  asio::io_context io_;
  asio::steady_timer* gate_ = nullptr;
  int requests_ = 0;
  std::expected<IpInfo, std::string> next_ = IpInfo{"203.0.113.7", "NL"};
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(IpInfoLookupTest, CallersWaitingTogetherShareOneSuccessForEver) {
  auto lookup = make_lookup();
  const auto results = run_callers(lookup, 3);
  EXPECT_EQ(requests_, 1);
  for (const auto& r : results) EXPECT_EQ(r, (IpInfo{"203.0.113.7", "NL"}));

  next_ = std::unexpected(std::string("IP info: network is gone"));
  now_ += 24h;
  EXPECT_EQ(run_callers(lookup, 1)[0], (IpInfo{"203.0.113.7", "NL"}));
  EXPECT_EQ(requests_, 1);
}

TEST_F(IpInfoLookupTest, CallersWaitingTogetherShareOneFailureWhichIsRemembered) {
  test::LogCapture logs;
  next_ = std::unexpected(std::string("IP info: 500 Internal Server Error"));
  auto lookup = make_lookup();
  for (const auto& r : run_callers(lookup, 3)) EXPECT_EQ(r, std::nullopt);
  EXPECT_EQ(requests_, 1);
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "warning");
  EXPECT_EQ(records[0].target, "Fernwick::util::ip_info");
  EXPECT_EQ(records[0].text,
            "Failed to look up the IP country: IP info: 500 Internal Server Error");

  // Within the memory of the failure no request is made.
  now_ += kIpInfoFailureMemory - 1s;
  EXPECT_EQ(run_callers(lookup, 2)[1], std::nullopt);
  EXPECT_EQ(requests_, 1);

  // Afterwards the service is asked again, and a success is kept.
  now_ += 1s;
  next_ = IpInfo{"198.51.100.1", "RU"};
  EXPECT_EQ(run_callers(lookup, 2)[0], (IpInfo{"198.51.100.1", "RU"}));
  EXPECT_EQ(requests_, 2);
}

}  // namespace
}  // namespace fernwick::net::ip_info
