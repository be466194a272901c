// The built launcher stopped by SIGTERM while its bridge holds connections of every kind on each
// of its lanes: it ends in order, and in the instrumented run no sanitizer reports anything of
// its process, whatever moment of its work the signal comes at.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/files.h"
#include "support/hold_point.h"
#include "support/launcher_process.h"
#include "support/raw_client.h"
#include "support/sanitizer_reports.h"
#include "support/temp_home.h"

namespace fernwick::test {
namespace {

using boost::asio::ip::tcp;

// An outside service that takes every connection and request and never answers: a call that
// reaches it waits for its answer until the launcher ends.
class SilentService {
 public:
  SilentService() : acceptor_(io_, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~SilentService() {
    io_.stop();
    thread_.join();
  }
  SilentService(const SilentService&) = delete;
  SilentService& operator=(const SilentService&) = delete;

  std::string origin() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
  }
  std::size_t connections() {
    const std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;
      {
        const std::lock_guard lock(mutex_);
        held_.push_back(std::move(socket));
      }
      accept();
    });
  }

  boost::asio::io_context io_;
  tcp::acceptor acceptor_;
  std::mutex mutex_;
  std::vector<tcp::socket> held_;
  std::thread thread_;
};

std::string call_request(const BridgeClient& client, std::string_view name,
                         std::string_view body) {
  return "POST /ipc/" + std::string(name) + " HTTP/1.1\r\nHost: " + client.host() +
         "\r\nAuthorization: Bearer " + client.secret() +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

bool log_holds(std::string_view text) {
  std::ifstream in(LauncherProcess::log_file(), std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  return log.find(text) != std::string::npos;
}

// The moment of the launcher's work at which SIGTERM comes: file work on the blocking pool held
// past the time a stopping runtime waits for it, or none.
struct Moment {
  const char* what;
  // The start-up's read of the cached version lists, which no call waits for.
  bool start_read_held = false;
  // A call's read of a chosen file, whose answer goes to the call's connection.
  bool call_read_held = false;
  // The held work let go once the runtime has given up waiting for it (it then hands its
  // outcome to the runtime that has gone), rather than still held when the process exits.
  bool released_after_the_drain = false;
  // Calls that wait on the outside service among the connections: the transfers that will
  // answer them live on to the process's exit.
  bool calls_waiting = false;
};

// Connections of each kind, four apiece: accepted one after another, each kind lands on every
// lane (at most four of them).
constexpr int kOfEachKind = 4;

TEST(LauncherStop, SigtermWithConnectionsOfEveryKindOnEveryLaneLeavesNoSanitizerReport) {
  const Moment moments[] = {
      {"no blocking work, calls waiting on the outside service", false, false, false, true},
      {"the start-up's file work held to the exit", true},
      {"the start-up's file work ending after the drain", true, false, true},
      {"the start-up's file work held, calls waiting on the outside service", true, false, false,
       true},
      {"a call's file work held to the exit", false, true},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    TempHome home;
    SilentService content;
    TempFolder files;
    HoldPoint start_read("open-before:/version_manifest_v2.json");
    HoldPoint call_read("open-before:/held-skin.png");
    std::string holds;
    if (moment.start_read_held) holds += start_read.entry() + ";";
    if (moment.call_read_held) holds += call_read.entry() + ";";
    LauncherProcess launcher({}, {{"FERNWICK_HOST_MAP", "https://content.fernwick.app=" +
                                                            content.origin() + ";" +
                                                            LauncherProcess::offline_host_map()},
                                  {"LD_PRELOAD", FERNWICK_STOP_SHIM},
                                  {"FW_HOLD_AT", holds}});
    if (moment.start_read_held) {
      ASSERT_TRUE(start_read.wait_reached());
    }
    const BridgeClient client = launcher.client();
    const std::string authorized =
        "Host: " + client.host() + "\r\nAuthorization: Bearer " + client.secret();
    std::vector<std::string> kinds = {
        // A head not yet ended.
        "POST /ipc/get_build_time HTTP/1.1\r\n",
        // A head that passed the gate, its body a tenth sent.
        "POST /ipc/get_build_time HTTP/1.1\r\n" + authorized +
            "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":1,",
        // An event socket.
        "GET /events HTTP/1.1\r\n" + authorized +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
    };
    if (moment.calls_waiting) {
      kinds.push_back(call_request(client, "get_modification_categories",
                                   R"({"source":"modrinth","projectType":"mod"})"));
    }
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (const std::string& opening : kinds) {
      for (int i = 0; i < kOfEachKind; ++i) {
        connections.push_back(std::make_unique<RawConnection>(client.port()));
        connections.back()->write(opening);
      }
    }
    if (moment.call_read_held) {
      connections.push_back(std::make_unique<RawConnection>(client.port()));
      connections.back()->write(call_request(
          client, "read_skin_file",
          nlohmann::json{{"path", (files / "held-skin.png").string()}}.dump()));
      ASSERT_TRUE(call_read.wait_reached());
    }
    // Kept-alive connections whose call was answered: each lane runs its connections in the
    // order it was handed them, so once these are answered every connection above has started.
    for (int i = 0; i < kOfEachKind; ++i) {
      connections.push_back(std::make_unique<RawConnection>(client.port()));
      connections.back()->write(call_request(client, "get_build_time", "{}"));
      const auto answer = connections.back()->read_some_within(kWaitLimit);
      ASSERT_TRUE(answer && answer->starts_with("HTTP/1.1 200")) << answer.value_or("");
    }
    if (moment.calls_waiting) {
      ASSERT_TRUE(eventually([&] { return content.connections() > 0; }, "the outside calls"));
    }

    ::kill(launcher.pid(), SIGTERM);
    if (moment.released_after_the_drain) {
      ASSERT_TRUE(eventually([] { return log_holds("A blocking task outlived its runtime"); },
                             "the runtime giving up on the blocking tasks"));
      start_read.release();
      call_read.release();
    }
    const platform::ExitStatus status = launcher.wait_for_exit();
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, 0);
    for (const std::string& report : sanitizer_reports_of(launcher.pid())) ADD_FAILURE() << report;
  }
}

}  // namespace
}  // namespace fernwick::test
