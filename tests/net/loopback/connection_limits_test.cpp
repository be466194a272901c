#include "net/loopback/connection_limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/error.hpp>

namespace fernwick::net::loopback {
namespace {

using Limits = ConnectionLimits;

// Caps whose connections may be evicted as soon as they are listed.
std::shared_ptr<Limits> without_grace() {
  return std::make_shared<Limits>(std::chrono::seconds(0));
}

// At the open cap: admit() evicts a waiting connection to make room for a newcomer (one that
// has shown who it is, with `shown`) and gives it its place once a connection has ended (the
// newest of `open`, here), saying so through on_room(); false when it evicted nothing.
bool makes_room(Limits& limits, std::vector<Limits::Open>& open, bool shown = false) {
  bool told = false;
  limits.on_room([&told] { told = true; });
  const bool at_once = limits.admit(shown).has_value();
  open.pop_back();
  std::optional<Limits::Open> admitted = limits.admit(shown);
  limits.on_room(nullptr);
  if (at_once || !told || !admitted) return false;
  open.push_back(std::move(*admitted));
  return true;
}

// Waiting connections that record the order in which they were evicted. A connection's unread
// bytes are what the test says they are.
struct Waiters {
  explicit Waiters(std::shared_ptr<Limits> limits) : limits(std::move(limits)) {}
  void add(int id, Limits::Awaits awaits = Limits::Awaits::kHead) {
    unread.push_back(std::make_unique<bool>(false));
    list.push_back(std::make_unique<Limits::Waiting>(
        *limits, [this, id] { evicted.push_back(id); },
        [arrived = unread.back().get()] { return *arrived; }, awaits));
  }
  std::shared_ptr<Limits> limits;
  std::vector<std::unique_ptr<bool>> unread;
  std::vector<std::unique_ptr<Limits::Waiting>> list;
  std::vector<int> evicted;
};

// Holds half the places, so that they count as pressed.
std::vector<Limits::Open> press(const std::shared_ptr<Limits>& limits) {
  std::vector<Limits::Open> open;
  while (limits->open() < Limits::kPressedOpen) open.emplace_back(limits);
  return open;
}

// While the places are not pressed, heads that have not come yet all wait, however many: a
// burst of callers fits. Once they are, a new waiting connection over the cap evicts the oldest.
TEST(ConnectionLimits, ANewWaitingConnectionOverTheCapEvictsTheOldestOnceThePlacesArePressed) {
  const auto limits = without_grace();
  Waiters waiters(limits);
  for (int id = 0; id < static_cast<int>(Limits::kWaitingLimit) + 8; ++id) waiters.add(id);
  EXPECT_TRUE(waiters.evicted.empty());
  EXPECT_FALSE(limits->crowded());
  for (std::size_t i = 0; i < 8; ++i) waiters.list[i].reset();
  EXPECT_EQ(limits->waiting(), Limits::kWaitingLimit);
  waiters.evicted.clear();
  waiters.list[8]->release();  // its head arrived: no longer a candidate
  const std::vector<Limits::Open> pressed = press(limits);
  EXPECT_FALSE(limits->crowded()) << "fewer heads wait than their cap";
  waiters.add(100);
  EXPECT_TRUE(limits->crowded());
  waiters.add(101);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{9}));
  waiters.add(102);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{9, 10}));
  EXPECT_EQ(limits->waiting(), Limits::kWaitingLimit);
  waiters.list.clear();
  EXPECT_EQ(limits->waiting(), 0u);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{9, 10}));  // leaving the list is no eviction
}

// At the open cap the oldest waiting connection is evicted, and the new one takes its place only
// once it has ended (its place counts until then, so the open connections never pass the cap);
// no second one is evicted meanwhile.
TEST(ConnectionLimits, AtTheOpenCapAWaitingConnectionMakesRoomOrTheNewOneIsRefused) {
  const auto limits = without_grace();
  std::vector<Limits::Open> open;
  for (std::size_t i = 0; i + 1 < Limits::kOpenLimit; ++i) open.emplace_back(limits);
  // An admitted connection counts from its admission, before whoever serves it starts.
  std::optional<Limits::Open> last = limits->admit();
  ASSERT_TRUE(last);
  EXPECT_EQ(limits->open(), Limits::kOpenLimit);
  EXPECT_FALSE(limits->admit());  // nobody waits: the page's own connections are never cut
  // With every place held, requests begun and not ended are turned away at the door, whatever
  // holds the places.
  EXPECT_TRUE(limits->crowded());

  Waiters waiters(limits);
  waiters.add(7);
  waiters.add(8);
  bool told = false;
  limits->on_room([&told] { told = true; });
  EXPECT_FALSE(limits->admit()) << "the evicted connection holds its place until it has ended";
  EXPECT_EQ(waiters.evicted, (std::vector<int>{7}));
  EXPECT_FALSE(limits->admit());
  EXPECT_EQ(waiters.evicted, (std::vector<int>{7})) << "a second eviction while the first ends";
  // The evicted one learns it when its head arrives before its cut does: it is not served.
  EXPECT_FALSE(waiters.list[0]->release());
  EXPECT_TRUE(waiters.list[1]->release());
  EXPECT_EQ(limits->open(), Limits::kOpenLimit);
  open.pop_back();  // the evicted connection has ended
  EXPECT_TRUE(told);
  std::optional<Limits::Open> over = limits->admit();
  EXPECT_TRUE(over);
  const Limits::Open moved(std::move(*over));
  over.reset();  // the count went with the move
  EXPECT_EQ(limits->open(), Limits::kOpenLimit);
  limits->on_room(nullptr);
  open.clear();
  last.reset();
  EXPECT_EQ(limits->open(), 1u);
}

// An eviction asks about the oldest few connections only, so it costs the same however many are
// listed: the page's bodies whose bytes wait are passed over without asking about the rest.
TEST(ConnectionLimits, AnEvictionAsksAboutTheOldestFewConnectionsOnly) {
  const auto limits = without_grace();
  std::size_t asked = 0;
  std::vector<std::unique_ptr<Limits::Waiting>> bodies;
  for (int i = 0; i < 2000; ++i) {
    bodies.push_back(std::make_unique<Limits::Waiting>(
        *limits, [] {}, [&asked] { return ++asked > 0; }, Limits::Awaits::kBody));
  }
  std::vector<Limits::Open> open;
  while (limits->open() < Limits::kOpenLimit) open.push_back(*limits->admit());
  EXPECT_FALSE(limits->admit());
  EXPECT_LE(asked, Limits::kEvictionLook);
}

// A connection just listed has a moment for its first bytes: a caller's request can come just
// after the server listed its connection. Older ones that said nothing go before it, and once
// the moment has passed it may go too.
TEST(ConnectionLimits, AConnectionJustListedIsLeftBeForItsFirstBytes) {
  const auto limits = std::make_shared<Limits>(std::chrono::milliseconds(300));
  Waiters waiters(limits);
  for (int id = 0; id <= static_cast<int>(Limits::kWaitingLimit); ++id) waiters.add(id);
  EXPECT_TRUE(waiters.evicted.empty());
  EXPECT_EQ(limits->waiting(), Limits::kWaitingLimit + 1);
  std::vector<Limits::Open> open;
  while (limits->open() < Limits::kOpenLimit) open.push_back(*limits->admit());
  EXPECT_FALSE(limits->admit()) << "every waiting connection is still within its grace";

  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  waiters.add(100);  // the list over its cap: the oldest, long silent, goes; the new one stays
  EXPECT_EQ(waiters.evicted, (std::vector<int>{0}));
  EXPECT_TRUE(makes_room(*limits, open));
  EXPECT_EQ(waiters.evicted, (std::vector<int>{0, 1}));
  *waiters.unread[2] = true;
  EXPECT_TRUE(makes_room(*limits, open));
  EXPECT_EQ(waiters.evicted, (std::vector<int>{0, 1, 3}));
}

// A connection whose bytes wait unread (a head that came before its thread read it) is passed
// over, by the waiting cap and at the open cap alike; once it has read them it may go.
TEST(ConnectionLimits, OnlyAConnectionThatHasReadAllThatArrivedIsEvicted) {
  const auto limits = without_grace();
  std::vector<Limits::Open> open = press(limits);
  Waiters waiters(limits);
  for (int id = 0; id < static_cast<int>(Limits::kWaitingLimit); ++id) waiters.add(id);
  *waiters.unread[0] = true;
  waiters.add(100);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1}));
  for (std::size_t i = 0; i < waiters.unread.size(); ++i) *waiters.unread[i] = true;
  waiters.add(101);  // none may go: the list is over its cap until one has read its bytes
  *waiters.unread.back() = true;
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1}));
  EXPECT_EQ(limits->waiting(), Limits::kWaitingLimit + 1);

  while (limits->open() < Limits::kOpenLimit) open.push_back(*limits->admit());
  EXPECT_FALSE(limits->admit());
  *waiters.unread[0] = false;
  // Reading what came: passed over until it has, whatever the socket says meanwhile.
  ASSERT_TRUE(waiters.list[0]->begin_read());
  EXPECT_FALSE(limits->admit());
  waiters.list[0]->end_read();  // the head is not whole yet
  EXPECT_TRUE(makes_room(*limits, open));
  EXPECT_EQ(waiters.evicted, (std::vector<int>{1, 0}));
  EXPECT_FALSE(waiters.list[0]->begin_read()) << "an evicted connection reads nothing more";
}

// At the open cap a head that does not come goes first, then, for a newcomer that has shown who
// it is, the oldest body that does not come; a body that is coming is passed over like a head;
// with none left the new one is refused. A newcomer that has shown nothing waits.
TEST(ConnectionLimits, BodiesThatDoNotComeMakeRoomOnlyAtTheOpenCapAfterHeads) {
  using enum Limits::Awaits;
  const auto limits = without_grace();
  Waiters waiters(limits);
  for (int id = 0; id < static_cast<int>(Limits::kWaitingLimit) + 8; ++id) waiters.add(id, kBody);
  EXPECT_TRUE(waiters.evicted.empty()) << "bodies have no cap of their own";
  EXPECT_EQ(limits->waiting(), 0u);
  waiters.add(200, kHead);
  *waiters.unread[1] = true;

  std::vector<Limits::Open> open;
  while (limits->open() < Limits::kOpenLimit) open.push_back(*limits->admit());
  EXPECT_TRUE(makes_room(*limits, open));
  EXPECT_EQ(waiters.evicted, (std::vector<int>{200}));
  EXPECT_FALSE(limits->admit());
  EXPECT_EQ(waiters.evicted, (std::vector<int>{200}))
      << "a body goes only for a newcomer who has shown who it is";
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(makes_room(*limits, open, true));
  EXPECT_EQ(waiters.evicted, (std::vector<int>{200, 0, 2}));
  for (std::size_t i = 0; i < waiters.unread.size(); ++i) *waiters.unread[i] = true;
  EXPECT_FALSE(limits->admit(true));
  // Its body came after all: the newer connection holds its place, it is not served.
  EXPECT_FALSE(waiters.list[2]->release());
  EXPECT_TRUE(waiters.list[1]->release());
}

// A connection kept alive for a caller who has shown who it is, waiting for its next head, is
// never pushed out by strangers' heads, however many come, nor closed at the open cap for a
// newcomer that has shown nothing, even when none of the strangers' heads may go; for one that
// has shown who it is, it goes after the heads that may go, and before a body.
TEST(ConnectionLimits, AKeptAliveConnectionsNextHeadOutlastsStrangersHeads) {
  using enum Limits::Awaits;
  const auto limits = without_grace();
  std::vector<Limits::Open> open = press(limits);
  Waiters waiters(limits);
  waiters.add(0, kNextHead);
  waiters.add(1, kBody);
  for (int id = 100; id < 100 + static_cast<int>(Limits::kWaitingLimit) + 8; ++id) waiters.add(id);
  EXPECT_EQ(waiters.evicted, (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107}));

  while (limits->open() < Limits::kOpenLimit) open.push_back(*limits->admit());
  EXPECT_TRUE(makes_room(*limits, open, true));
  EXPECT_EQ(waiters.evicted.back(), 108) << "a stranger's head goes first";
  // The strangers' heads left all have bytes to read: for a stranger nothing goes; for the
  // page's own newcomer the kept-alive one goes, then the body.
  for (std::size_t i = 2; i < waiters.unread.size(); ++i) *waiters.unread[i] = true;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(limits->admit());
  EXPECT_EQ(waiters.evicted.back(), 108);
  EXPECT_TRUE(makes_room(*limits, open, true));
  EXPECT_TRUE(makes_room(*limits, open, true));
  EXPECT_EQ(std::vector<int>(waiters.evicted.end() - 2, waiters.evicted.end()),
            (std::vector<int>{0, 1}));
}

TEST(ConnectionLimits, OnlyRunningOutOfHandlesEvictsAfterAFailedAccept) {
  namespace e = boost::asio::error;
  const auto limits = without_grace();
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
