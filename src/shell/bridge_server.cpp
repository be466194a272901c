#include "shell/bridge_server.h"

#include <array>
#include <chrono>
#include <optional>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "core/error.h"
#include "core/log.h"
#include "core/runtime.h"
#include "net/loopback/arrived_head.h"
#include "net/loopback/connection_deadline.h"
#include "net/loopback/connection_limits.h"
#include "net/loopback/local_user_check.h"
#include "net/loopback/loopback_connection.h"
#include "net/loopback/loopback_listener.h"
#include "platform/accept_when_bytes_come.h"
#include "platform/atomic_file.h"
#include "platform/freed_memory.h"
#include "shell/arrived_credentials.h"
#include "shell/bridge_state.h"
#include "shell/json_text.h"
#include "shell/response_head.h"
#include "util/text/percent.h"

namespace fernwick::shell {
namespace {

constexpr auto kHeadTimeout = std::chrono::seconds(10);
constexpr auto kIoTimeout = std::chrono::seconds(60);
// A connection that has shown nothing gets one answer, which must go out within this: its
// caller may not be reading (a window too small for it, filled on purpose).
constexpr auto kStrangerWriteTimeout = std::chrono::seconds(2);
constexpr std::size_t kHeaderLimit = 16 * 1024;
// An answer this large (the page's ordinary ones are a few KiB) is followed by handing the
// memory it took back to the system.
constexpr std::size_t kLargeAnswer = std::size_t{4} << 20;

spdlog::logger& bridge_log() { return log::logger("shell::bridge"); }

// file:// and the absolute path, every byte but the slashes percent-encoded as in a URL.
std::string file_url(const std::filesystem::path& path) {
  std::string url = "file://";
  for (const char c : path.string()) {
    if (c == '/')
      url.push_back(c);
    else
      url += util::text::url_encode(std::string_view(&c, 1));
  }
  return url;
}

asio::awaitable<void> refuse(beast::tcp_stream& stream, net::loopback::ConnectionDeadline& deadline,
                             std::chrono::seconds limit, Response response) {
  response.keep_alive(false);
  deadline.expires_after(limit);
  co_await http::async_write(stream, response, asio::as_tuple(asio::use_awaitable));
}

// Most answers fit the socket's send buffer and are written at once: an awaited write that
// completes at once still resumes the connection through the executor's queue, which wakes
// another thread. What does not fit goes out asynchronously under the usual deadline. The head
// is made into `head`, the connection's own buffer, and goes out with the body in one send.
asio::awaitable<boost::system::error_code> write_answer(tcp::socket& socket,
                                                        net::loopback::ConnectionDeadline& deadline,
                                                        std::chrono::seconds limit,
                                                        std::string& head,
                                                        const Response& response) {
  head.clear();
  append_response_head(head, response);
  const std::array buffers{asio::const_buffer(asio::buffer(head)), asio::buffer(response.body())};
  boost::system::error_code error;
  // The socket does not block: what the send buffer cannot take now is left for the wait below.
  const std::size_t sent = socket.send(buffers, 0, error);
  if (error != asio::error::would_block && (error || sent == asio::buffer_size(buffers))) {
    co_return error;
  }
  beast::buffers_suffix rest(buffers);
  rest.consume(sent);
  deadline.expires_after(limit);
  auto [late_error, written] =
      co_await asio::async_write(socket, rest, asio::as_tuple(asio::use_awaitable));
  deadline.expires_never();
  co_return late_error;
}

// Runs `read`, a read of the socket that does not block and takes what the connection's buffer
// holds first, until it needs no more bytes. What has not arrived yet is waited for as readiness
// of the socket, which receives nothing: asio re-arms the socket's registration for it, and the
// kernel reports at once bytes that came before the wait. The call's own read then comes
// straight after the wake-up, its only receive. The bytes stay in the socket until `read` takes
// them, so a connection that is only evictable while nothing has arrived for it (the caps look
// at the socket) is never evicted holding bytes it has taken but not yet read. A wait ends early
// when the connection is cut short.
template <class Read>
asio::awaitable<boost::system::error_code> read_when_ready(tcp::socket& socket, bool wait_first,
                                                           Read read) {
  for (bool wait = wait_first;; wait = true) {
    if (wait) {
      auto [wait_error] = co_await socket.async_wait(tcp::socket::wait_read,
                                                     asio::as_tuple(asio::use_awaitable));
      if (wait_error) co_return wait_error;
    }
    boost::system::error_code error;
    read(error);
    if (error != asio::error::would_block) co_return error;
  }
}

bool expects_continue(const Request& head) {
  const auto it = head.find(http::field::expect);
  return it != head.end() && beast::iequals(it->value(), "100-continue");
}

using Parser = http::request_parser<http::string_body>;
using net::loopback::ConnectionLimits;

// Runs `read` while `listed` may not be evicted, so that what it reads is never cut before the
// connection has released its place in the list; an eviction that came first ends the read.
template <class Read>
void read_listed(ConnectionLimits::Waiting& listed, boost::system::error_code& error, Read read) {
  if (!listed.begin_read()) {
    error = asio::error::connection_aborted;
    return;
  }
  read(error);
  if (error) listed.end_read();  // not done: evictable again, as it waits on or is refused
}

// Reads the body of a head that passed the gate: what came with the head at once. While more is
// owed the connection is listed as waiting for its body, which a newer connection may evict when
// every open place is taken, so that bodies that never come cannot hold the page's places.
asio::awaitable<boost::system::error_code> read_body(BridgeState& state, beast::tcp_stream& stream,
                                                     net::loopback::RemoteCut& cut,
                                                     beast::flat_buffer& buffer, Parser& parser) {
  tcp::socket& socket = stream.socket();
  const auto read = [&](boost::system::error_code& error) {
    http::read(socket, buffer, parser, error);
  };
  const bool asks_first = expects_continue(parser.get());
  boost::system::error_code error;
  if (!asks_first) {
    read(error);
    if (error != asio::error::would_block) co_return error;
  }
  ConnectionLimits::Waiting owed(*state.limits, cut.arm(), cut.unread(),
                                 ConnectionLimits::Awaits::kBody);
  if (asks_first) {
    http::response<http::empty_body> go_on{http::status::continue_, 11};
    auto [continue_error, sent] =
        co_await http::async_write(stream, go_on, asio::as_tuple(asio::use_awaitable));
    if (continue_error) co_return continue_error;
  }
  error = co_await read_when_ready(
      socket, !asks_first,
      [&](boost::system::error_code& read_error) { read_listed(owed, read_error, read); });
  // Evicted as the body ended: the newer connection holds its place now.
  if (!owed.release() && !error) error = asio::error::connection_aborted;
  cut.disarm();
  co_return error;
}

// One keep-alive connection: read a head, check it, read its body, answer, repeat; an upgrade
// to /events turns the connection into an event socket. A body is read only for a head that
// passed the gate, so a stranger never makes the bridge hold one. It runs on one lane, reads
// and writes without blocking and awaits only what has not yet arrived or gone out.
// `place` holds the connection's place in the caps while it is served.
asio::awaitable<void> serve_connection(std::shared_ptr<BridgeState> state, tcp::socket socket,
                                       [[maybe_unused]] ConnectionLimits::Open place) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  std::string head;  // of each answer, its memory kept from one to the next
  boost::system::error_code unset;
  stream.socket().non_blocking(true, unset);
  // A newer connection evicts from its own thread; the cut is done on this connection's lane.
  net::loopback::RemoteCut cut(stream.socket());
  std::optional<net::loopback::ConnectionDeadline> deadline(std::in_place, stream.socket(),
                                                            kHeadTimeout);
  // Whether the connection has shown the secret, a session or the page's one-use token. Until
  // it has, it is a stranger's: it gets one answer, closing, and nothing after its first head is
  // read.
  bool shown_once = false;
  // A caller sends its first head as soon as it has connected, so that one is read at once;
  // a later one comes only after the answer that has just gone out, so it is waited for.
  for (bool first = true;; first = false) {
    Parser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(state->options.body_limit);
    // Strangers that connect and say nothing, or say it slowly, cannot crowd out the page, whose
    // heads arrive at once: the oldest such connection makes room for a new one. A connection
    // kept alive for the page waits for its next head apart from them, so that a crowd of
    // strangers does not close it under the page's next call.
    ConnectionLimits::Waiting pending(
        *state->limits, cut.arm(), cut.unread(),
        shown_once ? ConnectionLimits::Awaits::kNextHead : ConnectionLimits::Awaits::kHead);
    deadline->expires_after(kHeadTimeout);
    const boost::system::error_code head_error = co_await read_when_ready(
        stream.socket(), !first && buffer.size() == 0, [&](boost::system::error_code& error) {
          read_listed(pending, error, [&](boost::system::error_code& read_error) {
            http::read_header(stream.socket(), buffer, parser, read_error);
          });
        });
    const auto write_limit = shown_once ? kIoTimeout : kStrangerWriteTimeout;
    if (head_error == http::error::body_limit) {
      co_await refuse(stream, *deadline, write_limit,
                      json_response(parser.get(), http::status::payload_too_large,
                                    json_quote("Payload Too Large")));
      break;
    }
    if (head_error) break;
    HeadCheck check = check_head(*state, parser.get(), !parser.is_done());
    const bool shown = check.shown;
    if (shown) {
      // Evicted while its head passed the gate: the newer connection holds its place now.
      if (!pending.release()) break;
      cut.disarm();
      shown_once = true;
    } else {
      // A head refused, or a sign-in (/auth, which has no body): it has shown no secret, and
      // stays a stranger's, evictable whatever else waits in its socket, until it is answered.
      pending.end_read_ignoring_unread();
    }
    if (check.refusal) {
      co_await refuse(stream, *deadline, write_limit, std::move(*check.refusal));
      break;
    }
    if (!parser.is_done()) {
      deadline->expires_after(kIoTimeout);
      const boost::system::error_code body_error =
          co_await read_body(*state, stream, cut, buffer, parser);
      if (body_error == http::error::body_limit) {
        co_await refuse(stream, *deadline, kIoTimeout,
                        json_response(parser.get(), http::status::payload_too_large,
                                      json_quote("Payload Too Large")));
        break;
      }
      if (body_error) break;
    }
    deadline->expires_never();
    Request request = parser.release();
    if (beast::websocket::is_upgrade(request)) {
      // The event socket keeps time with the stream's own timer and the WebSocket's pings.
      deadline.reset();
      stream.expires_after(kIoTimeout);
      co_await serve_event_socket(state, std::move(stream), std::move(request));
      co_return;
    }
    Response response = co_await answer_request(*state, std::move(request));
    // A sign-in that opened a session has shown the one-use token (or the secret).
    if (response.count(http::field::set_cookie) != 0) shown_once = true;
    if (!shown_once) response.keep_alive(false);
    const auto answer_limit = shown_once ? kIoTimeout : kStrangerWriteTimeout;
    const boost::system::error_code write_error =
        co_await write_answer(stream.socket(), *deadline, answer_limit, head, response);
    if (!shown) {
      if (!pending.release()) break;
      cut.disarm();
    }
    const bool keep_alive = response.keep_alive();
    if (response.body().size() >= kLargeAnswer) {
      // What making the answer took is freed by now; without this the allocator keeps it.
      std::string().swap(response.body());
      blocking_pool().post(&platform::return_freed_memory);
    }
    if (write_error || !keep_alive) break;
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> accept_loop(std::shared_ptr<BridgeState> state) {
  net::loopback::AcceptOptions options{
      .name = "bridge",
      .limits = state->limits,
      .report_failure =
          [](const boost::system::error_code& error, std::size_t unlogged) {
            bridge_log().warn("bridge: accept failed: {} ({} more since the last report)",
                              error.message(), unlogged);
          },
      .connection_executor = [&lanes = state->lanes] { return lanes.next(); },
      .admits_peer = [check =
                          std::make_shared<net::loopback::LocalUserCheck>([](std::string_view why) {
                            bridge_log().warn(
                                "bridge: cannot tell which user a connection comes from ({}); "
                                "connections of other local users are let in",
                                why);
                          })](const platform::QueuedConnection& connection) {
            return check->lets_in(connection);
          },
      // The page sends each request whole as soon as it has connected: a request begun and not
      // ended at the door of a crowded bridge is a stranger's, or one as slow as theirs.
      .turned_away_when_crowded = &net::loopback::holds_partial_head,
      // The page's own connections that wait for their next call or its body may make room
      // only for another of its own.
      .shows_who_it_is =
          [&state = *state](const platform::QueuedConnection& connection) {
            return arrived_head_shows_who_it_is(state, connection);
          }};
  auto serve = [state](tcp::socket socket, net::loopback::ConnectionLimits::Open place) {
    return serve_connection(state, std::move(socket), std::move(place));
  };
  // The acceptor lives in the state, which the loop keeps alive through this handle.
  std::shared_ptr<tcp::acceptor> acceptor(state, &state->acceptor);
  co_await net::loopback::accept_sockets(std::move(acceptor), std::move(options), std::move(serve));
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

BridgeServer::BridgeServer(IoLanes& lanes, BridgeOptions options)
    : state_(std::make_shared<BridgeState>(lanes, std::move(options))) {}

BridgeServer::~BridgeServer() {
  stop();
  // Connections may outlive the server; from here on they run nothing the options point to.
  const std::unique_lock alone(state_->serving);
  state_->detached = true;
}

namespace {

boost::system::error_code listen_on(tcp::acceptor& acceptor, std::uint16_t port) {
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor.open(endpoint.protocol(), error);
  // Connections of the last run that linger in TIME_WAIT must not keep its port from us; on
  // Linux this never lets two listeners share a port.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  // The page speaks as soon as it has connected: its connections then reach the door with their
  // request, which tells them from a stranger's that says nothing, and those wait outside. Where
  // the system cannot, the door holds such connections aside itself.
  if (!error) platform::accept_when_bytes_come(acceptor.native_handle());
  if (error) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
  }
  return error;
}

}  // namespace

void BridgeServer::start() {
  const auto preferred = state_->options.preferred_port;
  boost::system::error_code error;
  if (preferred != 0) error = listen_on(state_->acceptor, preferred);
  if (preferred == 0 || error) error = listen_on(state_->acceptor, 0);
  if (error) throw Error(fmt::format("Failed to start the page bridge: {}", error.message()));
  state_->port = state_->acceptor.local_endpoint().port();
  state_->gate = std::make_unique<BridgeGate>(state_->port, state_->options.secret);
}

void BridgeServer::serve() {
  spawn_logged(state_->acceptor.get_executor(), "bridge listener", accept_loop(state_));
}

void BridgeServer::stop() {
  asio::post(state_->acceptor.get_executor(), [state = state_] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
  });
  const std::lock_guard lock(state_->sessions.mutex);
  state_->sessions.stopped = true;
  for (const auto& session : state_->sessions.open) session->queue.close();
}

std::uint16_t BridgeServer::port() const { return state_->port; }

std::string BridgeServer::url() const { return fmt::format("http://127.0.0.1:{}", state_->port); }

const std::string& BridgeServer::secret() const { return state_->options.secret; }

std::string BridgeServer::entry_url(std::string_view landing) {
  return url() + view_entry_path(landing);
}

bool BridgeServer::entry_url_opens(std::string_view entry_url) const {
  const std::size_t start = entry_url.find("token=");
  if (start == std::string_view::npos) return false;
  std::string_view token = entry_url.substr(start + 6);
  token = token.substr(0, token.find('&'));
  return state_->gate->launch_token_open(token);
}

std::string BridgeServer::browser_entry_url(const std::filesystem::path& folder,
                                            std::string_view landing) {
  const std::string target = entry_url(landing);
  const std::filesystem::path page = folder / "open-page.html";
  platform::atomic_write_file(
      page,
      fmt::format("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                  "<meta http-equiv=\"refresh\" content=\"0;url={0}\"><title>Fernwick</title>"
                  "</head><body><script>location.replace(\"{0}\")</script>"
                  "<a href=\"{0}\">Fernwick</a></body></html>",
                  target),
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return file_url(page);
}

std::string BridgeServer::view_entry_path(std::string_view landing) {
  std::string path = fmt::format("/auth?token={}", state_->gate->issue_launch_token());
  if (landing != "/") path += "&page=" + util::text::url_encode(landing);
  return path;
}

void BridgeServer::emit(std::string_view event, std::string payload_json) {
  if (!is_valid_event_name(event)) {
    bridge_log().warn("bridge: dropped an event with an invalid name: {}", event);
    return;
  }
  const std::string_view payload = payload_json.empty() ? "null" : std::string_view(payload_json);
  auto message = std::make_shared<const std::string>(
      fmt::format(R"({{"event":"{}","payload":{}}})", event, payload));
  // Under the lock, so that every socket gets the events in one order.
  const std::lock_guard lock(state_->sessions.mutex);
  for (const auto& session : state_->sessions.open) {
    // A page that stops reading loses its socket rather than growing the queue forever.
    if (!session->queue.try_send(boost::system::error_code{}, message)) session->queue.close();
  }
}

std::size_t BridgeServer::event_socket_count() const { return state_->sessions.count.load(); }

}  // namespace fernwick::shell
