#include "accounts/microsoft/callback_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/runtime.h"
#include "support/listener_flood.h"

namespace fernwick::accounts::microsoft {
namespace {

using namespace std::chrono_literals;

// The callback listener on a runtime of eight threads, as the launcher runs it on such a machine,
// in a child process with its own open-file limit (0: the inherited one). It answers every
// callback.
std::unique_ptr<test::ListenerChild> listener_child(std::uint64_t file_limit,
                                                    std::chrono::milliseconds head_deadline) {
  return std::make_unique<test::ListenerChild>(file_limit, [head_deadline] {
    auto* runtime = new Runtime(8);  // lives as long as the child
    auto listener = CallbackListener::bind(runtime->executor(), 42000);
    if (!listener) return std::uint16_t{0};
    const auto port = static_cast<std::uint16_t>(listener->port());
    auto answer = [](std::string) -> boost::asio::awaitable<CallbackAnswer> {
      co_return CallbackAnswer{"200 OK", "text/plain; charset=utf-8", "signed in"};
    };
    auto* kept = new CallbackListener(std::move(*listener));
    spawn_logged(runtime->executor(), "callback", kept->serve(answer, head_deadline));
    return port;
  });
}

std::optional<std::string> call_back(std::uint16_t port) {
  return test::exchange_within(port, "GET /callback?code=c&state=s HTTP/1.1\r\n\r\n", 20s);
}

const std::string kSignedIn =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
    "Connection: close\r\n\r\nsigned in";

constexpr std::string_view kUnfinishedHead = "GET /callback?state=guess HTTP/1.1\r\n";

// A thousand strangers' heads that never end reach their deadline together, and the strangers
// hang up right about then, round after round: the listener lives on and still answers the
// browser.
TEST(CallbackListenerUnderFlood, SurvivesAThousandHeadsReachingTheirDeadlineTogether) {
  const auto child = listener_child(0, 300ms);
  ASSERT_EQ(test::flood_around_deadline(*child, kUnfinishedHead, 300ms), "running");
  EXPECT_EQ(call_back(child->port()), kSignedIn);
}

// At the usual desktop limit of 1,024 open files, 1,100 idle strangers hold only a few of the
// listener's handles: the browser coming back is answered while they wait.
TEST(CallbackListenerUnderFlood, IdleStrangersAtTheUsualFileLimitDoNotStarveTheBrowser) {
  const auto child = listener_child(1024, 120s);
  test::IdleFlood flood(child->port(), 1100, kUnfinishedHead);
  ASSERT_EQ(flood.size(), 1100u);
  for (int call = 0; call < 7; ++call) EXPECT_EQ(call_back(child->port()), kSignedIn) << call;
  EXPECT_EQ(child->state(), "running");
}

}  // namespace
}  // namespace fernwick::accounts::microsoft
