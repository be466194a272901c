#include "shell/bridge_server.h"

#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <fmt/format.h>

#include "core/error.h"
#include "core/log.h"
#include "core/runtime.h"
#include "shell/bridge_state.h"

namespace fernwick::shell {
namespace {

constexpr auto kIoTimeout = std::chrono::seconds(60);
constexpr std::size_t kHeaderLimit = 16 * 1024;

spdlog::logger& logger() { return log::logger("shell::bridge"); }

// One keep-alive connection: read a request, answer it, repeat; an upgrade to /events turns
// the connection into an event socket.
asio::awaitable<void> serve_connection(std::shared_ptr<BridgeState> state,
                                       tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  while (true) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(state->options.body_limit);
    stream.expires_after(kIoTimeout);
    auto [read_error, read_size] =
        co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    if (read_error == http::error::body_limit) {
      Response too_large{http::status::payload_too_large, 11};
      too_large.set(http::field::connection, "close");
      too_large.prepare_payload();
      co_await http::async_write(stream, too_large, asio::as_tuple(asio::use_awaitable));
      break;
    }
    if (read_error) break;
    Request request = parser.release();
    if (beast::websocket::is_upgrade(request)) {
      co_await serve_event_socket(state, std::move(stream), std::move(request));
      co_return;
    }
    stream.expires_never();
    Response response = co_await answer_request(state, std::move(request));
    stream.expires_after(kIoTimeout);
    auto [write_error, written] =
        co_await http::async_write(stream, response, asio::as_tuple(asio::use_awaitable));
    if (write_error || !response.keep_alive()) break;
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> accept_loop(std::shared_ptr<BridgeState> state) {
  while (state->acceptor.is_open()) {
    auto [error, socket] =
        co_await state->acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (error) {
      if (!state->acceptor.is_open()) co_return;
      logger().warn("bridge: accept failed: {}", error.message());
      continue;
    }
    spawn_logged(state->context.get_executor(), "bridge connection",
                 serve_connection(state, std::move(socket)));
  }
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

BridgeServer::BridgeServer(asio::io_context& context, BridgeOptions options)
    : state_(std::make_shared<BridgeState>(context, std::move(options))) {}

BridgeServer::~BridgeServer() = default;

void BridgeServer::start() {
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol(), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw Error(fmt::format("Failed to start the page bridge: {}", error.message()));
  state_->port = state_->acceptor.local_endpoint().port();
  state_->gate = std::make_unique<BridgeGate>(state_->port, state_->options.secret);
  spawn_logged(state_->context.get_executor(), "bridge listener", accept_loop(state_));
}

void BridgeServer::stop() {
  asio::post(state_->context, [state = state_] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    for (const auto& session : state->sessions) session->queue.close();
  });
}

std::uint16_t BridgeServer::port() const { return state_->port; }

std::string BridgeServer::url() const { return fmt::format("http://127.0.0.1:{}", state_->port); }

const std::string& BridgeServer::secret() const { return state_->options.secret; }

std::string BridgeServer::browser_entry_url() {
  return fmt::format("{}/auth?token={}", url(), state_->gate->issue_launch_token());
}

void BridgeServer::emit(std::string_view event, std::string payload_json) {
  if (!is_valid_event_name(event)) {
    logger().warn("bridge: dropped an event with an invalid name: {}", event);
    return;
  }
  const std::string_view payload = payload_json.empty() ? "null" : std::string_view(payload_json);
  auto message = std::make_shared<const std::string>(
      fmt::format(R"({{"event":"{}","payload":{}}})", event, payload));
  asio::post(state_->context, [state = state_, message = std::move(message)] {
    for (const auto& session : state->sessions) {
      // A page that stops reading loses its socket rather than growing the queue forever.
      if (!session->queue.try_send(boost::system::error_code{}, message)) session->queue.close();
    }
  });
}

std::size_t BridgeServer::event_socket_count() const { return state_->session_count.load(); }

}  // namespace fernwick::shell
