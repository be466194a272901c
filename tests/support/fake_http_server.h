#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_response.h"

namespace fernwick::test {

/// Where a fake server listens and how much it accepts.
struct FakeServerOptions {
  std::string address = "127.0.0.1";  ///< any loopback address, e.g. "127.0.0.2" or "::1"
  unsigned threads = 1;               ///< threads of the server's own io_context
  std::size_t body_limit = 256u << 20;
};

/// A loopback HTTP/1.1 server with scripted routes that records every request it receives.
///
/// It listens on a port the system chooses and runs on its own threads, so a test can talk to
/// it with blocking or asynchronous clients alike. Routes are scripted per method and path:
///
///   FakeHttpServer server;
///   server.on("GET", "/api/x").reply(FakeResponse::text(500, "boom"))
///                             .reply(FakeResponse::json(R"({"ok":true})"));
///   server.on("*", "/files/*").reply_with([](const RecordedRequest& r) { ... });
///
/// A route answers its replies in order and repeats the last one once they are used up. A path
/// ending in '*' matches every path with that prefix; "*" as method matches any method. An
/// exact path wins over a prefix, a longer prefix over a shorter one. A request that matches
/// no route is answered 404. Requests are recorded before they are answered, so everything a
/// client sent is visible once the client has its answer or its error.
class FakeHttpServer {
 public:
  using Handler = std::function<FakeResponse(const RecordedRequest&)>;

  /// A scripted route; stays valid for the life of the server.
  class Route {
   public:
    /// Appends an answer to the route's sequence.
    Route& reply(FakeResponse response);
    /// Computes every answer of the route from the request instead of a sequence.
    Route& reply_with(Handler handler);
    /// How many requests this route has answered.
    [[nodiscard]] std::size_t hits() const;

   private:
    friend class FakeHttpServer;
    struct State;
    explicit Route(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  explicit FakeHttpServer(FakeServerOptions options = {});
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  /// Adds (or replaces) the route for this method and path.
  Route& on(std::string method, std::string path);

  /// "http://ADDRESS:PORT" followed by `path` (an IPv6 address in brackets).
  [[nodiscard]] std::string url(std::string_view path = "/") const;
  [[nodiscard]] const std::string& address() const;
  [[nodiscard]] std::uint16_t port() const;

  /// Every request so far, in arrival order.
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  /// The requests whose path is `path`, in arrival order.
  [[nodiscard]] std::vector<RecordedRequest> requests(std::string_view path) const;
  /// How many requests arrived for `path` (all paths when empty).
  [[nodiscard]] std::size_t count(std::string_view path = {}) const;
  /// How many TCP connections were accepted: shows whether a client reuses its connections.
  [[nodiscard]] std::size_t connections() const;
  /// Forgets the recorded requests and the connection count (routes stay).
  void clear_records();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fernwick::test
