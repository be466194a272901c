// The built launcher's bridge while another local user holds, drips and churns thousands of
// connections to it from this test's process: every call of the page is answered and its event
// socket opens, and the page's own idle sockets leave room for its calls.

#include <gtest/gtest.h>

#include <exception>
#include <future>
#include <string>
#include <vector>

#include "platform/file_limit.h"
#include "support/bridge_client.h"
#include "support/launcher_process.h"
#include "support/listener_flood.h"
#include "support/stranger_crowd.h"

namespace fernwick::test {
namespace {

using Manner = StrangerManner;

class BridgeCrowdE2e : public ::testing::Test {
 protected:
  // This process holds the crowd's handles; the launcher raises its own limit.
  BridgeCrowdE2e() : saved_(platform::open_file_limit()) { platform::raise_open_file_limit(); }
  ~BridgeCrowdE2e() override { platform::set_soft_open_file_limit(saved_.soft); }

  TempHome home_;
  platform::OpenFileLimit saved_;
};

// What became of calls of the page, each on a fresh connection.
struct CallOutcomes {
  std::size_t answered = 0;
  std::vector<std::string> lost;  ///< why, for each call that got no answer
};

CallOutcomes call_one_after_another(const BridgeClient& page, std::size_t count) {
  CallOutcomes outcomes;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      const auto reply = page.call("has_launcher_start");
      if (reply.status == 200 && (reply.body == "true" || reply.body == "false"))
        ++outcomes.answered;
      else
        outcomes.lost.push_back(std::to_string(reply.status) + " " + reply.body);
    } catch (const std::exception& error) {
      outcomes.lost.push_back(error.what());
    }
  }
  return outcomes;
}

// `callers` pages calling at once, `count` calls each.
CallOutcomes call_at_once(const BridgeClient& page, std::size_t callers, std::size_t count) {
  std::vector<std::future<CallOutcomes>> running;
  for (std::size_t i = 0; i < callers; ++i)
    running.push_back(std::async(std::launch::async, call_one_after_another, page, count));
  CallOutcomes all;
  for (auto& caller : running) {
    CallOutcomes one = caller.get();
    all.answered += one.answered;
    all.lost.insert(all.lost.end(), one.lost.begin(), one.lost.end());
  }
  return all;
}

std::string first_of(const std::vector<std::string>& reasons) {
  return reasons.empty() ? "" : reasons.front();
}

// Whether the page's event socket opens now.
bool event_socket_opens(const BridgeClient& page) {
  try {
    const EventSocket events(page.port(), page.secret());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string host_line(const BridgeClient& page) { return "Host: " + page.host() + "\r\n"; }

// A stranger cannot show the secret, but may name the sign-in address, which takes a token, and
// promise it a body that never comes; others drip their heads, send half of one, say nothing or
// reset their connection as soon as it is made, and each opens a new one when the bridge ends
// it.
TEST_F(BridgeCrowdE2e, StrangersWithoutTheSecretLockNeitherCallsNorTheEventSocketOut) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  const std::string host = host_line(page);
  {
    const StrangerCrowd crowd(
        page.port(),
        {{600, Manner::kHold,
          "POST /auth?token=x HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n0123456789"},
         {600, Manner::kDrip, "GET /ipc/has_launcher_start HTTP/1.1\r\n" + host + "\r\n"},
         {600, Manner::kHold, "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host},
         {600, Manner::kHold, ""},
         {600, Manner::kChurn, "POST /ipc/has_launcher_start HTTP/1.1\r\n"}});
    // Every stranger is in, and the churners have come back many times over.
    ASSERT_TRUE(crowd.wait_until_connected(20'000, kWaitLimit));
    const CallOutcomes calls = call_at_once(page, 2, 100);
    EXPECT_EQ(calls.answered, 200u) << first_of(calls.lost);
    EXPECT_TRUE(event_socket_opens(page));
  }
  EXPECT_EQ(call_one_after_another(page, 1).answered, 1u);
}

// Connections that sent a whole head are read before any is evicted for a newer one: with the
// waiting places always full of strangers that come back as soon as they are evicted, no call of
// the page is lost.
TEST_F(BridgeCrowdE2e, AFloodOfReturningStrangersEvictsNoCallWhoseHeadHasArrived) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  const std::string host = host_line(page);
  const StrangerCrowd crowd(
      page.port(), {{600, Manner::kHold, ""},
                    {600, Manner::kHold, "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host},
                    {600, Manner::kChurn, ""}});
  ASSERT_TRUE(crowd.wait_until_connected(20'000, kWaitLimit));
  const CallOutcomes calls = call_at_once(page, 4, 1000);
  EXPECT_EQ(calls.answered, 4000u)
      << calls.lost.size() << " lost, the first: " << first_of(calls.lost);
}

// The page's own sockets, the secret shown: event sockets that never read, and calls whose
// announced body never comes. Whatever their number, the page's next calls are answered and its
// next event socket opens.
TEST_F(BridgeCrowdE2e, ThePagesOwnIdleSocketsLeaveRoomForItsCalls) {
  struct Case {
    const char* what;
    std::string opening;  // after the request line and the own Host
  };
  const Case cases[] = {
      {"event sockets that never read",
       "Upgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"},
      {"calls whose body never comes",
       "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherProcess launcher;
    const BridgeClient page = launcher.client();
    const std::string line =
        std::string(c.opening.starts_with("Upgrade") ? "GET /events"
                                                     : "POST /ipc/has_launcher_start") +
        " HTTP/1.1\r\n" + host_line(page) + "Authorization: Bearer " + page.secret() + "\r\n";
    {
      const IdleFlood idle(page.port(), 600, line + c.opening);
      ASSERT_EQ(idle.size(), 600u);
      const CallOutcomes calls = call_one_after_another(page, 20);
      EXPECT_EQ(calls.answered, 20u) << first_of(calls.lost);
      EXPECT_TRUE(event_socket_opens(page));
    }
    // Orderly, so that the next case's launcher is not taken for this one.
    EXPECT_EQ(launcher.terminate().code, 0);
  }
}

}  // namespace
}  // namespace fernwick::test
