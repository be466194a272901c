/*
 * Runs a scripted HTTP server on its own threads and logs what clients send. An accept loop starts
 * one session coroutine per connection; a session parses a request, turns it into a record, has a
 * reply picked for it and passes both to write_fake_response, looping while the connection is
 * kept. Picking stores the record and chooses the route under one mutex, which the script calls,
 * hit counts and log queries of the test thread also take. Routes are searched afresh for each
 * request, so a test can add or replace them while the server runs.
 */
#include "support/fake_http_server.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "support/fake_response_writer.h"

namespace fernwick::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Shared by a route handle and the server's route list. The handle of a replaced route keeps its
// state alive, but requests no longer reach it, so its hits stand still.
struct FakeHttpServer::Route::State {
  std::mutex* mutex = nullptr;  // the server's lock, shared by every route
  std::string method;
  std::string path;
  std::vector<FakeResponse> replies;
  Handler handler;
  std::size_t hits = 0;

  [[nodiscard]] bool prefix() const { return path.ends_with('*'); }
  [[nodiscard]] bool matches(const RecordedRequest& request) const {
    if (method != "*" && method != request.method) return false;
    if (prefix())
      return request.path.starts_with(std::string_view(path).substr(0, path.size() - 1));
    return request.path == path;
  }
  // Caller holds *mutex. A handler is handed back to run outside the lock, so that it may look
  // at the server's records.
  std::variant<FakeResponse, Handler> next() {
    // Counted before the handler check, so hits() covers handler routes too. With two replies the
    // indexes 0, 1, 2 become 0, 1, 1; the empty check comes first because size() - 1 would wrap
    // around on an empty list.
    std::size_t index = hits++;
    if (handler) return handler;
    if (replies.empty()) return FakeResponse::text(500, "route has no reply scripted");
    return replies[std::min(index, replies.size() - 1)];
  }
};

FakeHttpServer::Route& FakeHttpServer::Route::reply(FakeResponse response) {
  std::lock_guard lock(*state_->mutex);
  state_->replies.push_back(std::move(response));
  return *this;
}

FakeHttpServer::Route& FakeHttpServer::Route::reply_with(Handler handler) {
  std::lock_guard lock(*state_->mutex);
  state_->handler = std::move(handler);
  return *this;
}

std::size_t FakeHttpServer::Route::hits() const {
  std::lock_guard lock(*state_->mutex);
  return state_->hits;
}

namespace {

RecordedRequest record_of(const http::request<http::string_body>& request) {
  RecordedRequest record;
  record.method = std::string(request.method_string());
  record.target = std::string(request.target());
  std::string_view rest = record.target;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos && !rest.starts_with('/')) {
    auto slash = rest.find('/', scheme + 3);
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  auto question = rest.find('?');
  record.path = std::string(rest.substr(0, question));
  if (question != std::string_view::npos) record.query = std::string(rest.substr(question + 1));
  for (const auto& field : request) {
    record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  record.body = request.body();
  record.received_at = std::chrono::steady_clock::now();
  return record;
}

}  // namespace

struct FakeHttpServer::Impl {
  FakeServerOptions options;
  mutable std::mutex mutex;
  std::deque<Route> handles;  // a deque never moves what it holds: handed-out references stay valid
  std::vector<std::shared_ptr<Route::State>> routes;
  std::vector<RecordedRequest> records;
  std::size_t connections = 0;

  asio::io_context io{static_cast<int>(std::max(1u, options.threads))};
  tcp::acceptor acceptor{io};
  std::vector<std::thread> threads;
  std::uint16_t port = 0;

  explicit Impl(FakeServerOptions opts) : options(std::move(opts)) {
    tcp::endpoint endpoint(asio::ip::make_address(options.address), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    port = acceptor.local_endpoint().port();
    // Queued before the threads start, because run() returns at once when the context has no work.
    // The port has been read by then, so port() and url() need no lock.
    asio::co_spawn(io, accept_loop(), asio::detached);
    for (unsigned i = 0; i < std::max(1u, options.threads); ++i) {
      threads.emplace_back([this] { io.run(); });
    }
  }

  ~Impl() {
    // Makes each run() return without waiting for open sessions; the threads must be joined before
    // the members they use are destroyed.
    io.stop();
    for (auto& thread : threads) thread.join();
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      if (ec == asio::error::operation_aborted) co_return;
      if (ec) continue;
      {
        std::lock_guard lock(mutex);
        ++connections;
      }
      // Head and body go out as separate writes: without this, Nagle's rule holds the body
      // back until the client's delayed acknowledgement.
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      asio::co_spawn(acceptor.get_executor(), session(std::move(socket)), asio::detached);
    }
  }

  std::variant<FakeResponse, Handler> pick(const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    records.push_back(request);
    Route::State* best = nullptr;
    for (auto& state : routes) {
      if (!state->matches(request)) continue;
      bool better = !best || (best->prefix() && !state->prefix()) ||
                    (best->prefix() && state->prefix() && state->path.size() > best->path.size());
      if (better) best = state.get();
    }
    if (!best)
      return FakeResponse::text(404, "no route for " + request.method + " " + request.path);
    return best->next();
  }

  // Calls a handler after pick() has released the mutex, on the session's thread; a slow handler
  // holds up other connections that this thread would serve.
  FakeResponse answer(const RecordedRequest& request) {
    auto picked = pick(request);
    if (auto* handler = std::get_if<Handler>(&picked)) return (*handler)(request);
    return std::get<FakeResponse>(std::move(picked));
  }

  asio::awaitable<void> session(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Lives across requests, since a read may already bring in the start of the next one; the
    // parser is good for one message and is made anew.
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(options.body_limit);
      auto [ec, n] =
          co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
      if (ec) break;
      auto request = parser.release();
      auto record = record_of(request);
      bool keep = co_await detail::write_fake_response(stream, record, answer(record),
                                                       request.keep_alive());
      if (!keep) break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
};

FakeHttpServer::FakeHttpServer(FakeServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

FakeHttpServer::~FakeHttpServer() = default;

FakeHttpServer::Route& FakeHttpServer::on(std::string method, std::string path) {
  std::lock_guard lock(impl_->mutex);
  // Compares with method and path before they are moved from below. The old state is dropped, so
  // the new route begins with no replies and zero hits.
  std::erase_if(impl_->routes,
                [&](const auto& state) { return state->method == method && state->path == path; });
  auto state = std::make_shared<Route::State>();
  state->mutex = &impl_->mutex;
  state->method = std::move(method);
  state->path = std::move(path);
  impl_->routes.push_back(state);
  return impl_->handles.emplace_back(Route(std::move(state)));
}

std::string FakeHttpServer::url(std::string_view path) const {
  const std::string& address = impl_->options.address;
  const std::string host = address.find(':') == std::string::npos ? address : "[" + address + "]";
  return "http://" + host + ":" + std::to_string(impl_->port) + std::string(path);
}

const std::string& FakeHttpServer::address() const { return impl_->options.address; }

std::uint16_t FakeHttpServer::port() const { return impl_->port; }

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records;
}

std::vector<RecordedRequest> FakeHttpServer::requests(std::string_view path) const {
  std::vector<RecordedRequest> out;
  std::lock_guard lock(impl_->mutex);
  for (const auto& record : impl_->records) {
    if (record.path == path) out.push_back(record);
  }
  return out;
}

std::size_t FakeHttpServer::count(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  if (path.empty()) return impl_->records.size();
  return static_cast<std::size_t>(std::ranges::count_if(
      impl_->records, [&](const RecordedRequest& record) { return record.path == path; }));
}

std::size_t FakeHttpServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// Route hit counts are left alone, so a scripted sequence goes on where it was.
void FakeHttpServer::clear_records() {
  std::lock_guard lock(impl_->mutex);
  impl_->records.clear();
  impl_->connections = 0;
}

}  // namespace fernwick::test
