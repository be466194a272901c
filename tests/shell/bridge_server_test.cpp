#include "shell/bridge_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/websocket/error.hpp>

#include "core/io_lanes.h"
#include "net/loopback/connection_limits.h"
#include "platform/file_limit.h"
#include "shell/bridge_secret.h"
#include "shell/context/access_list.h"
#include "shell/page_file_map.h"
#include "shell/page_request.h"
#include "shell/page_security.h"
#include "support/bridge_client.h"
#include "support/files.h"
#include "support/listener_flood.h"
#include "support/raw_client.h"
#include "support/wait_until.h"

namespace fernwick::shell {
namespace {

namespace fs = std::filesystem;
using test::BridgeClient;
using test::BridgeRequest;

// A bridge served by four lanes whose handler knows four commands.
class BridgeFixture : public ::testing::Test {
 protected:
  BridgeFixture() : secret_(generate_secret()) {
    BridgeOptions options;
    options.secret = secret_;
    options.pages = &embedded_page_files();
    options.body_limit = 1024;
    options.access = &access_;
    options.page_windows = {{"/console.html", "console"}};
    options.handler = [this](command::Call& call, command::Resolver& resolver) {
      ++calls_;
      last_name_ = call.name;
      last_window_ = call.window;
      last_payload_ = call.payload;
      if (call.name == "echo")
        resolver.resolve(command::Answer::json(call.payload.data));
      else if (call.name == "fail")
        resolver.resolve(command::Answer::error("Failed to \"x\": y"));
      else if (call.name == "raw")
        resolver.resolve(command::Answer::bytes(std::string("\0\1\2", 3)));
      else if (call.name == "plugin:window|close" || call.name == "plugin:process|exit")
        resolver.resolve(command::Answer::null());
      else if (call.name == "hold")
        hold(std::move(resolver));
      else if (call.name == "big")
        resolver.resolve(command::Answer::bytes(big_answer()));
      else if (call.name == "elsewhere")
        boost::asio::post(elsewhere_,
                          [resolver = std::move(resolver), body = call.payload.data]() mutable {
                            resolver.resolve(command::Answer::json(body));
                          });
      else
        return false;
      return true;
    };
    server_ = std::make_unique<BridgeServer>(lanes_, std::move(options));
    server_->start();
    server_->serve();
  }

  ~BridgeFixture() override { server_->stop(); }

  BridgeClient client() const { return {server_->port(), secret_}; }

  // Far more than a socket's send buffer takes at once, and no two of its pieces alike, so that
  // a piece sent twice or left out shows.
  static std::string big_answer() {
    std::string bytes(32u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
  }

  // "hold" answers only when the test says so, as a command that runs elsewhere answers later.
  void hold(command::Resolver resolver) {
    const std::lock_guard lock(held_mutex_);
    held_.push_back(std::move(resolver));
    held_count_ = held_.size();
  }
  void answer_held(const std::string& body) {
    std::vector<command::Resolver> held;
    {
      const std::lock_guard lock(held_mutex_);
      held.swap(held_);
    }
    held_count_ = 0;
    for (auto& resolver : held) resolver.resolve(command::Answer::json(body));
  }

  std::string secret_;
  context::PageAccessList access_ = context::PageAccessList::launcher();
  // As in the launcher, several threads serve the connections; they outlive the server.
  IoLanes lanes_{4};
  std::unique_ptr<BridgeServer> server_;
  // Where "elsewhere" answers, at once, racing the connection that waits for it.
  boost::asio::thread_pool elsewhere_{2};
  std::atomic<int> calls_{0};
  std::mutex held_mutex_;
  std::vector<command::Resolver> held_;
  std::atomic<std::size_t> held_count_{0};
  std::string last_name_;
  std::string last_window_;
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
      {"secret as cookie", {.cookie = "a=1; fw_session=" + secret_, .no_authorization = true}, 401},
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

  reply = client().send({.target = "/ipc/echo",
                         .body = std::string("\xff\x00", 2),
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

TEST_F(BridgeFixture, RefusedShellOperationsRunNothingFromEveryWindow) {
  for (const std::string page : {"/", "/index.html#/settings", "/console.html?name=a&id=b"}) {
    calls_ = 0;
    for (const char* name :
         {"plugin%3Aprocess%7Cexit", "plugin%3Ashell%7Cexecute", "plugin%3Awindow%7Cset_title"}) {
      const auto reply = client().call_from(page, name);
      EXPECT_EQ(reply.status, 422u) << page << " " << name;
      EXPECT_EQ(reply.body, "\"Command " + percent_decode_lossy(name) + " not allowed by ACL\"");
    }
    EXPECT_EQ(calls_, 0) << page;
    EXPECT_EQ(client().call_from(page, "plugin%3Awindow%7Cclose").status, 200u);
    EXPECT_EQ(client().call_from(page, "echo").status, 200u) << "own commands are not looked up";
  }
}

TEST_F(BridgeFixture, ACallComesFromTheWindowWhosePageMadeIt) {
  client().call_from("/console.html?name=My%20Game&id=x", "echo");
  EXPECT_EQ(last_window_, "console");
  client().call_from("/index.html", "echo");
  EXPECT_EQ(last_window_, "Fernwick");
  client().call("echo");
  EXPECT_EQ(last_window_, "Fernwick");
  // Only a page of this server speaks for a window.
  client().send({.target = "/ipc/echo", .body = "{}", .referer = "http://evil/console.html"});
  EXPECT_EQ(last_window_, "Fernwick");
}

TEST_F(BridgeFixture, PagesCarryAPolicyThatRunsOnlyTheirOwnScripts) {
  const auto page = client().get("/");
  ASSERT_EQ(page.status, 200u);
  const std::string policy = page.headers.at("Content-Security-Policy");
  EXPECT_TRUE(policy.starts_with("script-src 'self'")) << policy;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  for (const auto script : inline_scripts(page.body)) {
    EXPECT_NE(policy.find(script_digest(script)), std::string::npos);
  }
  const auto files = embedded_page_files().files();
  const auto script = std::find_if(files.begin(), files.end(), [](const PageFile& f) {
    return std::string_view(f.path).ends_with(".js");
  });
  ASSERT_NE(script, files.end());
  EXPECT_EQ(client().get(std::string(script->path)).headers.count("Content-Security-Policy"), 0u);
}

TEST_F(BridgeFixture, AuthOpensACookieSessionAndTheLaunchTokenWorksOnce) {
  const auto wrong =
      client().send({.method = "GET", .target = "/auth?token=nope", .no_authorization = true});
  EXPECT_EQ(wrong.status, 401u);
  EXPECT_EQ(wrong.headers.count("Set-Cookie"), 0u);

  // The session value is fresh and random: a leaked cookie is not the secret of the bridge.
  const auto opened = client().send(
      {.method = "GET", .target = "/auth?token=" + secret_, .no_authorization = true});
  EXPECT_EQ(opened.status, 303u);
  EXPECT_EQ(opened.headers.at("Location"), "/");
  const std::string cookie = opened.headers.at("Set-Cookie");
  ASSERT_TRUE(cookie.starts_with("fw_session=")) << cookie;
  const std::string session = cookie.substr(11, cookie.find(';') - 11);
  EXPECT_EQ(session.size(), 64u);
  EXPECT_NE(session, secret_);
  EXPECT_EQ(cookie.substr(cookie.find(';')), "; HttpOnly; SameSite=Strict; Path=/");
  EXPECT_EQ(client()
                .send({.method = "GET",
                       .target = "/",
                       .cookie = "fw_session=" + secret_,
                       .no_authorization = true})
                .status,
            401u);

  const auto page = client().send({.method = "GET",
                                   .target = "/",
                                   .cookie = "fw_session=" + session,
                                   .no_authorization = true});
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_NE(page.body.find("<title>Fernwick</title>"), std::string::npos);
}

// A browser without a session (a lost tab, the bare address, a used link) gets a page that says
// how to get a new link; calls, the event socket and pictures keep the JSON answer scripts read.
TEST_F(BridgeFixture, ABrowserWithoutASessionIsToldHowToGetANewLink) {
  const std::string used = server_->entry_url().substr(server_->url().size());
  ASSERT_EQ(client().send({.method = "GET", .target = used, .no_authorization = true}).status,
            303u);
  struct Case {
    const char* what;
    BridgeRequest request;
    bool page;
  };
  const Case cases[] = {
      {"the bare address", {.method = "GET", .target = "/"}, true},
      {"a used link", {.method = "GET", .target = used}, true},
      {"the console page", {.method = "GET", .target = "/console.html?name=x&id=y"}, true},
      {"a call", {.method = "POST", .target = "/ipc/echo", .body = "{}"}, false},
      {"the event socket", {.method = "GET", .target = "/events"}, false},
      {"a picture", {.method = "GET", .target = "/asset?path=/x.png"}, false},
  };
  for (auto c : cases) {
    c.request.no_authorization = true;
    const auto reply = client().send(c.request);
    EXPECT_EQ(reply.status, 401u) << c.what;
    if (c.page) {
      EXPECT_EQ(reply.content_type, "text/html; charset=utf-8") << c.what;
      EXPECT_NE(reply.body.find("Open the launcher: …"), std::string::npos) << c.what;
      EXPECT_EQ(reply.body.find("<script"), std::string::npos) << c.what;
      EXPECT_EQ(reply.headers.at("Content-Security-Policy").find("script-src"), std::string::npos)
          << "scripts fall under default-src 'none'";
      EXPECT_EQ(reply.body.find(secret_), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(reply.content_type, "application/json") << c.what;
      EXPECT_EQ(reply.body, R"("Unauthorized")") << c.what;
    }
  }
}

TEST_F(BridgeFixture, TheBrowserOpensAPrivateFileThatForwardsWithATokenThatWorksOnce) {
  const test::TempFolder runtime;
  const std::string entry = server_->browser_entry_url(runtime.path());
  const fs::path file = runtime / "open-page.html";
  // Only the file's name is on the opener's command line; the token is inside, for the user only.
  EXPECT_EQ(entry, "file://" + file.string());
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = test::read_file(file);
  const std::string prefix = server_->url() + "/auth?token=";
  const std::size_t at = text.find(prefix);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string token = text.substr(at + prefix.size(), 64);
  EXPECT_NE(token, secret_);
  const std::string target = "/auth?token=" + token;
  EXPECT_EQ(client().send({.method = "GET", .target = target, .no_authorization = true}).status,
            303u);
  EXPECT_EQ(client().send({.method = "GET", .target = target, .no_authorization = true}).status,
            401u);
}

TEST_F(BridgeFixture, TheTerminalEntryAddressOpensOneSessionAndRetiresTheEarlierOne) {
  const std::string prefix = server_->url() + "/auth?token=";
  const std::string earlier = server_->entry_url();
  const std::string entry = server_->entry_url();
  ASSERT_TRUE(entry.starts_with(prefix)) << entry;
  const std::string token = entry.substr(prefix.size());
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, secret_);
  const auto open = [&](const std::string& url) {
    return client()
        .send({.method = "GET",
               .target = url.substr(server_->url().size()),
               .no_authorization = true})
        .status;
  };
  // What the terminal is shown again only while it still opens the page.
  EXPECT_FALSE(server_->entry_url_opens(earlier));
  EXPECT_TRUE(server_->entry_url_opens(entry));
  EXPECT_FALSE(server_->entry_url_opens(server_->url() + "/auth?token="));
  EXPECT_FALSE(server_->entry_url_opens(server_->url() + "/auth?token=" + secret_));
  EXPECT_EQ(open(earlier), 401u);
  EXPECT_EQ(open(entry), 303u);
  EXPECT_FALSE(server_->entry_url_opens(entry));
  EXPECT_EQ(open(entry), 401u);
}

// A restarted launcher listens where the last one did, so a page left open finds it; a port
// someone else holds falls back to one the system chooses.
TEST(BridgePort, ThePreferredPortIsTakenWhenFreeAndAnotherWhenNot) {
  IoLanes lanes(1);
  // The listeners close on the door's lane: whatever was posted to it before has run once this
  // has.
  const auto closed = [&lanes] {
    boost::asio::post(lanes.door(), boost::asio::use_future).get();
  };
  const auto start_on = [&lanes](std::uint16_t preferred) {
    BridgeOptions options;
    options.secret = generate_secret();
    options.pages = &embedded_page_files();
    options.handler = [](command::Call&, command::Resolver&) { return false; };
    options.preferred_port = preferred;
    auto server = std::make_unique<BridgeServer>(lanes, std::move(options));
    server->start();
    return server;
  };
  std::uint16_t first_port = 0;
  {
    auto first = start_on(0);
    first_port = first->port();
    // Held: the second bridge must not share it.
    auto second = start_on(first_port);
    EXPECT_NE(second->port(), first_port);
    EXPECT_NE(second->port(), 0);
    first->stop();
    second->stop();
  }
  closed();
  auto again = start_on(first_port);
  EXPECT_EQ(again->port(), first_port);
}

TEST_F(BridgeFixture, ANewBrowserSessionLandsOnlyOnAPageOfThisServer) {
  const test::TempFolder runtime;
  // A fresh single-use token of an entry page, with the page the entry asks for.
  const auto entry_target = [&](std::string_view page) {
    server_->browser_entry_url(runtime.path(), page);
    const std::string text = test::read_file(runtime / "open-page.html");
    const std::string prefix = server_->url();
    const std::size_t at = text.find(prefix + "/auth?token=");
    return text.substr(at + prefix.size(), text.find('"', at) - at - prefix.size());
  };
  struct Case {
    std::string page;
    std::string lands_on;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/console.html?name=Mine & Yours&id=a#b", "/console.html?name=Mine & Yours&id=a#b"},
      {"//evil.example/", "/"},
      {"/\\evil.example/", "/"},
      {"https://evil.example/", "/"},
      {"/ok\r\nSet-Cookie: x=1", "/"},
  };
  for (const auto& c : cases) {
    const auto answer =
        client().send({.method = "GET", .target = entry_target(c.page), .no_authorization = true});
    EXPECT_EQ(answer.status, 303u) << c.page;
    EXPECT_EQ(answer.headers.at("Location"), c.lands_on) << c.page;
  }
}

TEST_F(BridgeFixture, HeadsAreCheckedBeforeAnyBodyIsRead) {
  const std::string host = "Host: " + client().host() + "\r\n";
  const std::string bearer = "Authorization: Bearer " + secret_ + "\r\n";
  // Two Host headers, the own one first: refused, whatever a handler would read.
  EXPECT_TRUE(test::exchange(server_->port(), "POST /ipc/echo HTTP/1.1\r\n" + host +
                                                  "Host: evil.example\r\n" + bearer +
                                                  "Content-Length: 2\r\n\r\n{}")
                  .starts_with("HTTP/1.1 400 Bad Request\r\n"));
  EXPECT_EQ(calls_, 0);

  // A stranger announcing a body far larger than anything sent is answered at once.
  {
    test::RawConnection stranger(server_->port());
    stranger.write("POST /ipc/echo HTTP/1.1\r\n" + host + "Content-Length: 1000\r\n\r\n{");
    const auto answer = stranger.read_until_closed_within(std::chrono::seconds(10));
    ASSERT_TRUE(answer) << "no answer while the body was still owed";
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 401 Unauthorized\r\n")) << *answer;
  }
  // A sign-in takes no body: one announced is refused at once, and the token it named still
  // opens its session.
  {
    const std::string target = server_->view_entry_path();
    for (const std::string framing :
         {"Content-Length: 100\r\n", "Transfer-Encoding: chunked\r\n"}) {
      test::RawConnection stranger(server_->port());
      stranger.write("POST " + target + " HTTP/1.1\r\n" + host + framing + "\r\n0123456789");
      const auto answer = stranger.read_until_closed_within(std::chrono::seconds(10));
      ASSERT_TRUE(answer) << framing << "no answer while the body was still owed";
      EXPECT_TRUE(answer->starts_with("HTTP/1.1 400 Bad Request\r\n")) << *answer;
    }
    EXPECT_EQ(client().send({.method = "GET", .target = target, .no_authorization = true}).status,
              303u);
  }
  // An authorised upload that asks first is told to go on.
  {
    test::RawConnection caller(server_->port());
    caller.write("POST /ipc/echo HTTP/1.1\r\n" + host + bearer +
                 "Expect: 100-continue\r\nContent-Length: 7\r\nConnection: close\r\n\r\n");
    const auto go_on = caller.read_some_within(std::chrono::seconds(10));
    ASSERT_TRUE(go_on) << "no interim answer";
    EXPECT_EQ(*go_on, "HTTP/1.1 100 Continue\r\n\r\n");
    caller.write("[1,2,3]");
    const auto answer = caller.read_until_closed_within(std::chrono::seconds(10));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 200 OK\r\n")) << *answer;
    EXPECT_TRUE(answer->ends_with("[1,2,3]")) << *answer;
  }
}

// Each request is sent twice on one connection, which the client then shuts: a connection kept
// alive answers both, one told to close answers the first alone.
TEST_F(BridgeFixture, ARequestIsReadWhateverTheCaseOfItsFieldsItsFramingAndItsVersion) {
  struct Case {
    const char* what;
    std::string line;    // the request line
    std::string fields;  // after the own Host and the secret
    std::string body;
    const char* status_line;
    const char* answer_body;
    std::size_t answers;
  };
  const std::string json = "Content-Type: application/json\r\n";
  const Case cases[] = {
      {"fields named in any case", "POST /ipc/echo HTTP/1.1",
       "cONTENT-tYPE: application/json\r\ncontent-length: 7\r\n", "[1,2,3]", "HTTP/1.1 200 OK",
       "[1,2,3]", 2},
      {"a chunked body", "POST /ipc/echo HTTP/1.1", json + "Transfer-Encoding: chunked\r\n",
       "3\r\n[1,\r\n4\r\n2,3]\r\n0\r\n\r\n", "HTTP/1.1 200 OK", "[1,2,3]", 2},
      {"HTTP/1.0 let go", "POST /ipc/echo HTTP/1.0", json + "Content-Length: 2\r\n", "{}",
       "HTTP/1.0 200 OK", "{}", 1},
      {"HTTP/1.0 kept alive", "POST /ipc/echo HTTP/1.0",
       json + "Connection: keep-alive\r\nContent-Length: 2\r\n", "{}", "HTTP/1.0 200 OK", "{}", 2},
      {"close among other options", "POST /ipc/echo HTTP/1.1",
       json + "Connection: TE, close\r\nContent-Length: 2\r\n", "{}", "HTTP/1.1 200 OK", "{}", 1},
      {"a method of no standard", "BREW /ipc/echo HTTP/1.1", "Content-Length: 2\r\n", "{}",
       "HTTP/1.1 405 Method Not Allowed", "\"Calls are POST requests\"", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string request = c.line + "\r\nhost: " + client().host() +
                                "\r\nauthorization: Bearer " + secret_ + "\r\n" + c.fields +
                                "\r\n" + c.body;
    const std::string answers = test::exchange_and_close(server_->port(), request + request);
    EXPECT_TRUE(answers.starts_with(std::string(c.status_line) + "\r\n")) << answers;
    const std::string one_body = std::string("\r\n\r\n") + c.answer_body;
    EXPECT_NE(answers.find(one_body), std::string::npos) << answers;
    std::size_t count = 0;
    for (auto at = answers.find(c.status_line); at != std::string::npos;
         at = answers.find(c.status_line, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, c.answers) << answers;
  }
}

// A connection that has shown neither the secret, nor a session, nor a token that opens one gets
// one answer, closing, whatever it sent after its first head; once it has shown one, it is kept
// alive like the page's own.
TEST_F(BridgeFixture, AStrangerGetsOneAnswerAndTheConnectionEnds) {
  struct Case {
    const char* what;
    std::string first;
    std::string then;
    const char* status_line;
    std::size_t answers;
  };
  const std::string host = "Host: " + client().host() + "\r\n";
  const std::string call = "POST /ipc/echo HTTP/1.1\r\n" + host + "Authorization: Bearer " +
                           secret_ + "\r\nContent-Length: 2\r\n\r\n{}";
  const Case cases[] = {
      {"sign-ins with a wrong token", "GET /auth?token=nope HTTP/1.1\r\n" + host + "\r\n",
       "GET /auth?token=nope HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 401 Unauthorized", 1},
      {"a page without a session, then a call with the secret",
       "GET / HTTP/1.1\r\n" + host + "\r\n", call, "HTTP/1.1 401 Unauthorized", 1},
      {"a sign-in that opens a session, then a call",
       "GET /auth?token=" + secret_ + " HTTP/1.1\r\n" + host + "\r\n", call,
       "HTTP/1.1 303 See Other", 2},
      {"calls with the secret", call, call, "HTTP/1.1 200 OK", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answers = test::exchange_and_close(server_->port(), c.first + c.then);
    EXPECT_TRUE(answers.starts_with(std::string(c.status_line) + "\r\n")) << answers;
    std::size_t count = 0;
    for (auto at = answers.find("HTTP/1.1 "); at != std::string::npos;
         at = answers.find("HTTP/1.1 ", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, c.answers) << answers;
    const bool closing =
        answers.substr(0, answers.find("\r\n\r\n")).find("Connection: close") != std::string::npos;
    EXPECT_EQ(closing, c.answers == 1) << answers;
  }
}

// A bridge on four lanes that answers "echo", in a child process with the usual desktop limit
// of 1,024 open files: the strangers' handles are their own, as a launcher attacked from outside
// sees them. (Strangers in the bridge's own process would run it out of handles, which also
// fails the sanitizers' own checks of memory.)
std::unique_ptr<test::ListenerChild> echo_bridge_child(const std::string& secret) {
  return std::make_unique<test::ListenerChild>(1024, [&secret] {
    auto* lanes = new IoLanes(4);  // lives as long as the child
    static const auto access = context::PageAccessList::launcher();
    BridgeOptions options;
    options.secret = secret;
    options.pages = &embedded_page_files();
    options.access = &access;
    options.handler = [](command::Call& call, command::Resolver& resolver) {
      if (call.name != "echo") return false;
      resolver.resolve(command::Answer::json(call.payload.data));
      return true;
    };
    auto* server = new BridgeServer(*lanes, std::move(options));
    server->start();
    server->serve();
    return server->port();
  });
}

TEST(BridgeUnderFlood, StrangersHoldingHundredsOfConnectionsDoNotStarveTheCaller) {
  const std::string secret = generate_secret();
  const auto child = echo_bridge_child(secret);
  const auto saved = platform::open_file_limit();
  platform::raise_open_file_limit();
  const BridgeClient caller(child->port(), secret);
  // Slow heads that never end...
  auto slow = std::make_unique<test::IdleFlood>(child->port(), 700, "POST /ipc/echo HTTP/1.1\r\n");
  ASSERT_EQ(slow->size(), 700u);
  // ...and heads without the secret that promise 32 MiB and send a first part of it.
  const std::string promise = "POST /ipc/echo HTTP/1.1\r\nHost: " + caller.host() +
                              "\r\nContent-Length: 33554432\r\n\r\n" + std::string(64 * 1024, 'x');
  auto promising = std::make_unique<test::IdleFlood>(child->port(), 60, promise);
  ASSERT_EQ(promising->size(), 60u);
  auto served = std::async(std::launch::async, [&caller] { return caller.call("echo", "[1]"); });
  const bool in_time = served.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  slow.reset();  // lets a starved bridge answer, so the test can end either way
  promising.reset();
  EXPECT_TRUE(in_time) << "the caller was not served while attacked";
  const auto reply = served.get();
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, "[1]");
  EXPECT_EQ(child->state(), "running");
  platform::set_soft_open_file_limit(saved.soft);
}

TEST_F(BridgeFixture, EventsReachEveryOpenSocketAsOneJsonMessage) {
  test::EventSocket first(server_->port(), secret_);
  test::EventSocket second(server_->port(), secret_, server_->url());
  // A socket is listed before its handshake's answer goes out.
  ASSERT_EQ(server_->event_socket_count(), 2u);
  server_->emit("bad name", "1");
  server_->emit("launcher:start", "true");
  server_->emit("updates:mods:abc", R"({"id":"x"})");
  EXPECT_EQ(first.read(), R"({"event":"launcher:start","payload":true})");
  EXPECT_EQ(first.read(), R"({"event":"updates:mods:abc","payload":{"id":"x"}})");
  EXPECT_EQ(second.read(), R"({"event":"launcher:start","payload":true})");
}

// Each lane sleeps 2 ms at a time, again and again, so that whatever a lane posts waits behind
// one such sleep: the handshake's answer is out well before the lane goes on with the socket.
class SlowedLanes {
 public:
  explicit SlowedLanes(IoLanes& lanes) {
    for (std::size_t i = 0; i < lanes.size(); ++i) sleep_on(lanes.lane(i), running_);
  }
  ~SlowedLanes() { *running_ = false; }
  SlowedLanes(const SlowedLanes&) = delete;
  SlowedLanes& operator=(const SlowedLanes&) = delete;

 private:
  static void sleep_on(boost::asio::any_io_executor lane,
                       std::shared_ptr<std::atomic<bool>> running) {
    boost::asio::post(lane, [lane, running] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (*running) sleep_on(lane, running);
    });
  }
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(true);
};

// The page calls as soon as its event socket is open, and those calls emit: the events must
// reach the socket even while its lane has not yet gone on from the handshake.
TEST_F(BridgeFixture, AnEventEmittedAsSoonAsTheHandshakeEndsReachesTheSocket) {
  const SlowedLanes slowed(lanes_);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    test::EventSocket socket(server_->port(), secret_);
    server_->emit("launcher:start", "true");
    ASSERT_EQ(socket.read_for(std::chrono::seconds(10)),
              R"({"event":"launcher:start","payload":true})");
  }
}

// The bridge's threads at once: callers on fresh connections, event sockets that open and
// close, and events emitted meanwhile from one thread. Every call gets its own answer, every
// socket gets the events in the order they were emitted without a gap, and a stop then closes
// the sockets still open.
TEST_F(BridgeFixture, CallsAndEventSocketsAtOnceGetTheirOwnAnswersAndEveryEventInOrder) {
  constexpr int kCallers = 8;
  constexpr int kCallsEach = 150;
  constexpr int kListeners = 4;
  // One event per call answered, spread over the run; fewer than an event socket's queue
  // holds, so that no socket is dropped for not reading.
  constexpr int kEvents = kCallers * kCallsEach;
  std::atomic<int> answered{0};
  std::atomic<int> wrong_answers{0};
  std::atomic<int> out_of_order{0};
  std::atomic<int> sockets_with_events{0};
  std::atomic<bool> stopped{false};
  std::vector<std::thread> threads;
  for (int caller = 0; caller < kCallers; ++caller) {
    threads.emplace_back([&, caller] {
      for (int i = 0; i < kCallsEach; ++i) {
        const std::string payload = "[" + std::to_string(caller) + "," + std::to_string(i) + "]";
        const auto reply = client().call("echo", payload);
        if (reply.status != 200u || reply.body != payload) ++wrong_answers;
        ++answered;
      }
    });
  }
  for (int listener = 0; listener < kListeners; ++listener) {
    threads.emplace_back([&] {
      while (!stopped) {
        std::optional<test::EventSocket> socket;
        try {
          socket.emplace(server_->port(), secret_);
        } catch (const boost::system::system_error&) {
          return;  // refused once stopped
        }
        int last = -1;
        try {
          for (int seen = 0; seen < 25; ++seen) {
            const std::string message = socket->read();
            const std::string prefix = R"({"event":"test:seq","payload":)";
            if (!message.starts_with(prefix)) {
              ++out_of_order;
              continue;
            }
            const int number = std::stoi(message.substr(prefix.size()));
            if (last >= 0 && number != last + 1) ++out_of_order;
            last = number;
          }
        } catch (const boost::system::system_error&) {
          // closed by the stop
        }
        if (last >= 0) ++sockets_with_events;
      }
    });
  }
  for (int event = 0; event < kEvents; ++event) {
    while (answered.load() <= event) std::this_thread::yield();
    server_->emit("test:seq", std::to_string(event));
  }
  for (int caller = 0; caller < kCallers; ++caller) threads[caller].join();
  stopped = true;
  server_->stop();
  for (std::size_t listener = kCallers; listener < threads.size(); ++listener) {
    threads[listener].join();
  }
  EXPECT_EQ(wrong_answers, 0);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_GT(sockets_with_events, 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (server_->event_socket_count() > 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  EXPECT_EQ(server_->event_socket_count(), 0u);
}

// An answer given on another thread at once reaches its call whether it comes before the
// connection starts to wait for it or after, as a command run on the runtime's workers answers.
TEST_F(BridgeFixture, AnswersGivenOnAnotherThreadAtOnceReachTheirCalls) {
  constexpr int kCallers = 4;
  constexpr int kCallsEach = 300;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      BridgeClient mine = client();
      for (int i = 0; i < kCallsEach; ++i) {
        const std::string payload = "[" + std::to_string(caller) + "," + std::to_string(i) + "]";
        const auto reply = mine.call("elsewhere", payload);
        if (reply.status != 200u || reply.body != payload) ++wrong;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong, 0);
}

// An answer larger than the socket takes at once goes out whole and once, after its head.
TEST_F(BridgeFixture, AnAnswerLargerThanTheSocketTakesAtOnceArrivesWhole) {
  const auto reply = client().call("big");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body.size(), 32u << 20);
  EXPECT_TRUE(reply.body == big_answer()) << "the answer's bytes differ";
}

// A call whose answer comes later, from another thread, holds up neither its lane nor the
// calls of other connections, some of which share that lane; the answer then reaches its own
// connection, which serves its next call.
TEST_F(BridgeFixture, ACallAnsweredLaterHoldsUpNoOtherConnection) {
  test::RawConnection waiting(server_->port());
  const std::string head = "POST /ipc/hold HTTP/1.1\r\nHost: " + client().host() +
                           "\r\nAuthorization: Bearer " + secret_ +
                           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  waiting.write(head);
  while (held_count_ == 0) std::this_thread::yield();
  // More connections than lanes, one after another: one of them shares the held call's lane.
  std::vector<BridgeClient> others;
  for (std::size_t i = 0; i < 2 * lanes_.size(); ++i) others.push_back(client());
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < others.size(); ++i) {
      const std::string payload = "[" + std::to_string(i) + "]";
      const auto reply = others[i].call("echo", payload);
      EXPECT_EQ(reply.status, 200u);
      EXPECT_EQ(reply.body, payload);
    }
  }
  std::thread answering([this] { answer_held("\"late\""); });
  answering.join();
  waiting.write(head);
  while (held_count_ == 0) std::this_thread::yield();
  answer_held("\"again\"");
  std::string answers;
  while (!answers.ends_with("\"again\"")) {
    const auto got = waiting.read_some_within(std::chrono::seconds(30));
    ASSERT_TRUE(got) << answers;
    answers += *got;
  }
  EXPECT_NE(answers.find("\"late\""), std::string::npos) << answers;
  EXPECT_LT(answers.find("\"late\""), answers.find("\"again\"")) << answers;
}

// The next call, sent before the answer to the one before, is answered after it: sent apart,
// it waits in the socket, its arrival reported while nothing waited, so the wait must see bytes
// that are there already; sent with the first, it waits in the connection's own buffer, where
// no wait of the socket would ever find it.
TEST_F(BridgeFixture, ACallSentBeforeTheAnswerToTheOneBeforeIsAnswered) {
  const auto head = [&](const std::string& name, const std::string& body) {
    return "POST /ipc/" + name + " HTTP/1.1\r\nHost: " + client().host() +
           "\r\nAuthorization: Bearer " + secret_ +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "sent with the first call" : "sent apart");
    test::RawConnection connection(server_->port());
    if (together) {
      connection.write(head("hold", "{}") + head("echo", "\"next\""));
      while (held_count_ == 0) std::this_thread::yield();
    } else {
      connection.write(head("hold", "{}"));
      while (held_count_ == 0) std::this_thread::yield();
      connection.write(head("echo", "\"next\""));
    }
    // Long enough for the lane to see the bytes arrive while nothing of the connection reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer_held("\"first\"");
    std::string answers;
    while (answers.find("\"next\"") == std::string::npos) {
      const auto got = connection.read_some_within(std::chrono::seconds(10));
      ASSERT_TRUE(got) << "no answer to the second call: " << answers;
      answers += *got;
    }
    EXPECT_LT(answers.find("\"first\""), answers.find("\"next\"")) << answers;
  }
}

// Emitting from several threads while the bridge stops and its event sockets close: every
// socket ends closed, and the events that reached one came in order. Each socket is read all
// along, as a page reads it, so its close is answered at once.
TEST_F(BridgeFixture, EventsEmittedOnManyThreadsDuringAStopEndEverySocketCleanly) {
  constexpr std::size_t kSockets = 6;
  std::vector<std::unique_ptr<test::EventSocket>> sockets;
  for (std::size_t i = 0; i < kSockets; ++i)
    sockets.push_back(std::make_unique<test::EventSocket>(server_->port(), secret_));
  while (server_->event_socket_count() < sockets.size()) std::this_thread::yield();
  std::array<std::vector<std::string>, kSockets> received;
  std::array<bool, kSockets> closed{};
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < kSockets; ++i) {
    readers.emplace_back([&, i] {
      try {
        for (;;) received[i].push_back(sockets[i]->read());
      } catch (const boost::system::system_error&) {
        closed[i] = true;
      }
    });
  }
  std::atomic<bool> stop_emitting{false};
  std::atomic<int> emitted{0};
  std::vector<std::thread> emitters;
  for (int thread = 0; thread < 4; ++thread) {
    emitters.emplace_back([&, thread] {
      for (int n = 0; !stop_emitting; ++n) {
        server_->emit("test:from" + std::to_string(thread), std::to_string(n));
        ++emitted;
      }
    });
  }
  while (emitted < 2000) std::this_thread::yield();
  server_->stop();
  while (server_->event_socket_count() > 0) std::this_thread::yield();
  stop_emitting = true;
  for (auto& emitter : emitters) emitter.join();
  for (auto& reader : readers) reader.join();
  for (std::size_t i = 0; i < kSockets; ++i) {
    std::array<int, 4> last;
    last.fill(-1);
    for (const std::string& message : received[i]) {
      const std::string prefix = R"({"event":"test:from)";
      ASSERT_TRUE(message.starts_with(prefix)) << message;
      const int thread = message[prefix.size()] - '0';
      const int number = std::stoi(message.substr(message.find("payload\":") + 9));
      EXPECT_GT(number, last[thread]) << message;
      last[thread] = number;
    }
    EXPECT_TRUE(closed[i]) << "socket " << i;
  }
}

// A burst of connections spread over the lanes, each with a call that stays open: the open
// cap holds across the lanes' threads (connections over it are closed unserved), and every
// connection is either served or closed.
TEST_F(BridgeFixture, TheOpenCapHoldsAcrossLanesForABurstOfConnections) {
  const auto saved = platform::open_file_limit();
  platform::raise_open_file_limit();
  constexpr std::size_t kConnections = net::loopback::ConnectionLimits::kOpenLimit + 200;
  const std::string head = "POST /ipc/hold HTTP/1.1\r\nHost: " + client().host() +
                           "\r\nAuthorization: Bearer " + secret_ +
                           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> sockets;
  std::vector<char> byte(kConnections);
  std::atomic<std::size_t> closed{0};
  for (std::size_t i = 0; i < kConnections; ++i) {
    sockets.emplace_back(io).connect(
        {boost::asio::ip::make_address_v4("127.0.0.1"), server_->port()});
  }
  for (std::size_t i = 0; i < kConnections; ++i) {
    boost::asio::write(sockets[i], boost::asio::buffer(head));
    sockets[i].async_read_some(boost::asio::buffer(&byte[i], 1),
                               [&closed](boost::system::error_code error, std::size_t) {
                                 if (error) ++closed;
                               });
  }
  std::thread reader([&io] { io.run(); });
  while (held_count_ + closed < kConnections) std::this_thread::yield();
  EXPECT_LE(held_count_, net::loopback::ConnectionLimits::kOpenLimit);
  EXPECT_GT(held_count_, 0u);
  answer_held("null");
  reader.join();
  sockets.clear();
  platform::set_soft_open_file_limit(saved.soft);
}

// Every lane holds connections when the launcher ends: calls waiting for their answer, heads not
// yet ended and event sockets. Whether the server goes before the lanes stop or after, what the
// connections share (their caps, the event sockets, the server's state) lives until the last of
// them is destroyed with the lanes, and every connection ends then.
TEST(BridgeStop, ConnectionsOnEveryLaneEndWithTheLanesWhicheverStopsFirst) {
  for (const bool server_first : {true, false}) {
    SCOPED_TRACE(server_first ? "server first" : "lanes first");
    auto lanes = std::make_unique<IoLanes>(4);
    const auto access = context::PageAccessList::launcher();
    std::mutex held_mutex;
    std::vector<command::Resolver> held;
    BridgeOptions options;
    options.secret = generate_secret();
    const std::string secret = options.secret;
    options.pages = &embedded_page_files();
    options.access = &access;
    options.handler = [&](command::Call& call, command::Resolver& resolver) {
      if (call.name != "hold") return false;
      const std::lock_guard lock(held_mutex);
      held.push_back(std::move(resolver));
      return true;
    };
    auto server = std::make_unique<BridgeServer>(*lanes, std::move(options));
    server->start();
    server->serve();
    const BridgeClient client(server->port(), secret);
    const std::string authorized = "Host: " + client.host() + "\r\nAuthorization: Bearer " + secret;
    const std::string call = "POST /ipc/hold HTTP/1.1\r\n" + authorized +
                             "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    const std::string upgrade = "GET /events HTTP/1.1\r\n" + authorized +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    // Four of each, spread over the lanes as they are accepted.
    std::vector<std::unique_ptr<test::RawConnection>> connections;
    for (const std::string& opening : {call, std::string("POST /ipc/hold HTTP/1.1\r\n"), upgrade}) {
      for (int i = 0; i < 4; ++i) {
        connections.push_back(std::make_unique<test::RawConnection>(server->port()));
        connections.back()->write(opening);
      }
    }
    ASSERT_TRUE(test::wait_until([&] {
      const std::lock_guard lock(held_mutex);
      return held.size() == 4 && server->event_socket_count() == 4;
    }));
    server->emit("test:pending", "1");
    if (server_first) server.reset();
    lanes->stop();
    server.reset();
    {
      // Dropped, they answer into the stopped lanes, as a runtime's tasks do when it goes.
      const std::lock_guard lock(held_mutex);
      held.clear();
    }
    lanes.reset();
    for (auto& connection : connections) {
      EXPECT_TRUE(connection->read_until_closed_within(std::chrono::seconds(60)));
    }
  }
}

TEST_F(BridgeFixture, EventSocketsNeedTheSecretAndTheOwnOrigin) {
  EXPECT_THROW(test::EventSocket(server_->port(), "0"), boost::system::system_error);
  EXPECT_THROW(test::EventSocket(server_->port(), secret_, "http://evil.example"),
               boost::system::system_error);
}

}  // namespace
}  // namespace fernwick::shell
