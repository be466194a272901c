#include "net/loopback/connection_limits.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>

namespace fernwick::net::loopback {
namespace {

using Limits = ConnectionLimits;

// Waiting connections that record the order in which they were evicted.
struct Waiters {
  explicit Waiters(std::shared_ptr<Limits> limits) : limits(std::move(limits)) {}
  void add(int id) {
    list.push_back(
        std::make_unique<Limits::Waiting>(limits, [this, id] { evicted.push_back(id); }));
  }
  std::shared_ptr<Limits> limits;
  std::vector<std::unique_ptr<Limits::Waiting>> list;
  std::vector<int> evicted;
};

TEST(ConnectionLimits, ANewWaitingConnectionOverTheCapEvictsTheOldestOnce) {
  const auto limits = std::make_shared<Limits>();
  Waiters waiters(limits);
  for (int id = 0; id < static_cast<int>(Limits::kWaitingLimit); ++id) waiters.add(id);
  EXPECT_TRUE(waiters.evicted.empty());
  waiters.list[0]->release();  // its head arrived: no longer a candidate
  waiters.add(100);
  waiters.add(101);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1}));
  waiters.add(102);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1, 2}));
  EXPECT_EQ(limits->waiting(), Limits::kWaitingLimit);
  waiters.list.clear();
  EXPECT_EQ(limits->waiting(), 0u);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1, 2}));  // leaving the list is no eviction
}

TEST(ConnectionLimits, AtTheOpenCapAWaitingConnectionMakesRoomOrTheNewOneIsRefused) {
  const auto limits = std::make_shared<Limits>();
  std::vector<std::unique_ptr<Limits::Open>> open;
  for (std::size_t i = 0; i + 1 < Limits::kOpenLimit; ++i)
    open.push_back(std::make_unique<Limits::Open>(limits));
  // An admitted connection counts from its admission, before whoever serves it starts.
  std::optional<Limits::Open> last = limits->admit();
  ASSERT_TRUE(last);
  EXPECT_EQ(limits->open(), Limits::kOpenLimit);
  EXPECT_FALSE(limits->admit());  // nobody waits: the page's own connections are never cut

  Waiters waiters(limits);
  waiters.add(7);
  waiters.add(8);
  std::optional<Limits::Open> over = limits->admit();
  EXPECT_TRUE(over);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{7}));
  // The evicted one learns it when its head arrives before its cut does: it is not served.
  EXPECT_FALSE(waiters.list[0]->release());
  EXPECT_TRUE(waiters.list[1]->release());
  const Limits::Open moved(std::move(*over));
  over.reset();  // the count went with the move
  EXPECT_EQ(limits->open(), Limits::kOpenLimit + 1);
  open.clear();
  last.reset();
  EXPECT_EQ(limits->open(), 1u);
}

TEST(ConnectionLimits, OnlyRunningOutOfHandlesEvictsAfterAFailedAccept) {
  namespace e = boost::asio::error;
  const auto limits = std::make_shared<Limits>();
  Waiters waiters(limits);
  waiters.add(1);
  waiters.add(2);
  limits->relieve(e::connection_aborted);
  EXPECT_TRUE(waiters.evicted.empty());
  limits->relieve(e::no_descriptors);
  limits->relieve(make_error_code(boost::system::errc::too_many_files_open_in_system));
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1, 2}));
  limits->relieve(e::no_descriptors);  // nothing left to evict
  EXPECT_EQ(limits->waiting(), 0u);
}

}  // namespace
}  // namespace fernwick::net::loopback
