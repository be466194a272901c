#include "shell/bridge_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/websocket/error.hpp>

#include "support/bridge_client.h"
#include "shell/bridge_secret.h"
#include "shell/page_file_map.h"

namespace fernwick::shell {
namespace {

using test::BridgeClient;
using test::BridgeRequest;

// A bridge on its own event thread whose handler knows four commands.
class BridgeFixture : public ::testing::Test {
 protected:
  BridgeFixture() : secret_(generate_secret()) {
    BridgeOptions options;
    options.secret = secret_;
    options.pages = &embedded_page_files();
    options.body_limit = 1024;
    options.handler = [this](command::Call& call, command::Resolver& resolver) {
      ++calls_;
      last_name_ = call.name;
      last_payload_ = call.payload;
      if (call.name == "echo") resolver.resolve(command::Answer::json(call.payload.data));
      else if (call.name == "fail") resolver.resolve(command::Answer::error("Failed to \"x\": y"));
      else if (call.name == "raw") resolver.resolve(command::Answer::bytes(std::string("\0\1\2", 3)));
      else if (call.name == "plugin:window|close") resolver.resolve(command::Answer::null());
      else return false;
      return true;
    };
    server_ = std::make_unique<BridgeServer>(io_, std::move(options));
    server_->start();
    thread_ = std::thread([this] { io_.run(); });
  }

  ~BridgeFixture() override {
    server_->stop();
    guard_.reset();
    io_.stop();
    thread_.join();
  }

  BridgeClient client() const { return {server_->port(), secret_}; }

  std::string secret_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{
      io_.get_executor()};
  std::unique_ptr<BridgeServer> server_;
  std::thread thread_;
  std::atomic<int> calls_{0};
  std::string last_name_;
  command::Payload last_payload_;
};

TEST_F(BridgeFixture, RequestsWithoutTheSecretOrFromAnotherOriginRunNothing) {
  const std::string own = client().host();
  const std::string origin = "http://" + own;
  struct Case {
    const char* what;
    BridgeRequest request;
    unsigned status;
  };
  const Case cases[] = {
      {"no credentials", {.no_authorization = true}, 401},
      {"wrong secret", {.authorization = "Bearer " + std::string(64, '0')}, 401},
      {"secret prefix", {.authorization = "Bearer " + secret_.substr(0, 63)}, 401},
      {"basic scheme", {.authorization = "Basic " + secret_}, 401},
      {"foreign host", {.host = "localhost:" + std::to_string(server_->port())}, 401},
      {"rebound name", {.host = "attacker.example:" + std::to_string(server_->port())}, 401},
      {"other port", {.host = "127.0.0.1:1"}, 401},
      {"foreign origin", {.origin = "http://evil.example"}, 401},
      {"null origin", {.origin = "null"}, 401},
      {"wrong cookie", {.cookie = "fw_session=abc", .no_authorization = true}, 401},
      {"bearer", {}, 200},
      {"bearer and own origin", {.origin = origin}, 200},
      {"cookie", {.cookie = "a=1; fw_session=" + secret_, .no_authorization = true}, 200},
  };
  for (auto c : cases) {
    calls_ = 0;
    c.request.target = "/ipc/echo";
    c.request.body = "{}";
    const auto reply = client().send(c.request);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(calls_, c.status == 200 ? 1 : 0) << c.what;
  }
  EXPECT_EQ(client().send({.method = "GET", .target = "/", .no_authorization = true}).status, 401u);
}

TEST_F(BridgeFixture, CallsAnswerJsonBytesErrorsAndUnknownNames) {
  auto reply = client().call("echo", R"({"a":[1,2]})");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.content_type, "application/json");
  EXPECT_EQ(reply.body, R"({"a":[1,2]})");

  reply = client().call("fail");
  EXPECT_EQ(reply.status, 422u);
  EXPECT_EQ(reply.body, R"("Failed to \"x\": y")");

  reply = client().call("raw");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.content_type, "application/octet-stream");
  EXPECT_EQ(reply.body, std::string("\0\1\2", 3));

  reply = client().call("Echo");
  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(reply.body, R"("Command Echo not found")");

  reply = client().call("plugin%3Awindow%7Cclose");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(last_name_, "plugin:window|close");

  reply = client().send({.target = "/ipc/echo", .body = std::string("\xff\x00", 2),
                         .content_type = "application/octet-stream"});
  EXPECT_EQ(last_payload_.kind, command::Payload::Kind::kBytes);
  EXPECT_EQ(last_payload_.data, std::string("\xff\x00", 2));

  client().send({.target = "/ipc/echo"});
  EXPECT_EQ(last_payload_.kind, command::Payload::Kind::kJson);
  EXPECT_EQ(last_payload_.data, "null");

  calls_ = 0;
  EXPECT_EQ(client().send({.method = "GET", .target = "/ipc/echo"}).status, 405u);
  EXPECT_EQ(client().send({.target = "/ipc/echo", .body = std::string(2000, ' ')}).status, 413u);
  EXPECT_EQ(calls_, 0);
}

TEST_F(BridgeFixture, AuthOpensACookieSessionAndTheLaunchTokenWorksOnce) {
  const auto wrong = client().send(
      {.method = "GET", .target = "/auth?token=nope", .no_authorization = true});
  EXPECT_EQ(wrong.status, 401u);
  EXPECT_EQ(wrong.headers.count("Set-Cookie"), 0u);

  const auto opened = client().send(
      {.method = "GET", .target = "/auth?token=" + secret_, .no_authorization = true});
  EXPECT_EQ(opened.status, 303u);
  EXPECT_EQ(opened.headers.at("Location"), "/");
  EXPECT_EQ(opened.headers.at("Set-Cookie"),
            "fw_session=" + secret_ + "; HttpOnly; SameSite=Strict; Path=/");

  const std::string entry = server_->browser_entry_url();
  const std::string prefix = server_->url();
  ASSERT_TRUE(entry.starts_with(prefix + "/auth?token="));
  EXPECT_EQ(entry.find(secret_), std::string::npos);
  const std::string target = entry.substr(prefix.size());
  EXPECT_EQ(client().send({.method = "GET", .target = target, .no_authorization = true}).status,
            303u);
  EXPECT_EQ(client().send({.method = "GET", .target = target, .no_authorization = true}).status,
            401u);

  const auto page = client().send(
      {.method = "GET", .target = "/", .cookie = "fw_session=" + secret_, .no_authorization = true});
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_NE(page.body.find("<title>Fernwick</title>"), std::string::npos);
}

TEST_F(BridgeFixture, EventsReachEveryOpenSocketAsOneJsonMessage) {
  test::EventSocket first(server_->port(), secret_);
  test::EventSocket second(server_->port(), secret_, server_->url());
  // Both sockets have finished their handshake; they are registered right after, on the event
  // thread. Bounded, so that a socket that is never registered fails instead of hanging.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (server_->event_socket_count() < 2 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  ASSERT_EQ(server_->event_socket_count(), 2u);
  server_->emit("bad name", "1");
  server_->emit("launcher:start", "true");
  server_->emit("updates:mods:abc", R"({"id":"x"})");
  EXPECT_EQ(first.read(), R"({"event":"launcher:start","payload":true})");
  EXPECT_EQ(first.read(), R"({"event":"updates:mods:abc","payload":{"id":"x"}})");
  EXPECT_EQ(second.read(), R"({"event":"launcher:start","payload":true})");
}

TEST_F(BridgeFixture, EventSocketsNeedTheSecretAndTheOwnOrigin) {
  EXPECT_THROW(test::EventSocket(server_->port(), "0"), boost::system::system_error);
  EXPECT_THROW(test::EventSocket(server_->port(), secret_, "http://evil.example"),
               boost::system::system_error);
}

}  // namespace
}  // namespace fernwick::shell
