// The event socket: one WebSocket per page at /events that carries every emitted event.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/write.hpp>

#include "core/runtime.h"
#include "net/loopback/loopback_connection.h"
#include "shell/bridge_state.h"
#include "shell/json_text.h"

namespace fernwick::shell {
namespace {

// The page sends nothing on this socket; reading only notices when it closes.
asio::awaitable<void> read_until_closed(std::shared_ptr<EventSession> session) {
  beast::flat_buffer buffer;
  while (true) {
    buffer.clear();
    auto [error, size] =
        co_await session->socket.async_read(buffer, asio::as_tuple(asio::use_awaitable));
    if (error) break;
  }
  session->queue.close();
}

asio::awaitable<void> write_queued(std::shared_ptr<EventSession> session) {
  session->socket.text(true);
  while (true) {
    auto [error, message] =
        co_await session->queue.async_receive(asio::as_tuple(asio::use_awaitable));
    if (error || !message) break;
    auto [write_error, written] = co_await session->socket.async_write(
        asio::buffer(*message), asio::as_tuple(asio::use_awaitable));
    if (write_error) break;
  }
  if (session->socket.is_open()) {
    co_await session->socket.async_close(beast::websocket::close_code::going_away,
                                         asio::as_tuple(asio::use_awaitable));
  }
}

// Under the sessions' lock. The oldest socket is cut rather than closed in a handshake: a page
// that never reads would never answer one.
void evict_oldest(EventSessions& sessions) {
  const std::shared_ptr<EventSession> oldest = sessions.open.front();
  sessions.open.pop_front();
  --sessions.count;
  oldest->evicted = true;
  oldest->queue.close();
  asio::post(oldest->socket.get_executor(), [oldest] {
    net::loopback::cut_short(beast::get_lowest_layer(oldest->socket).socket());
  });
}

}  // namespace

asio::awaitable<void> serve_event_socket(std::shared_ptr<BridgeState> state,
                                         beast::tcp_stream stream, Request request) {
  const auto target = std::string_view(request.target());
  const bool events = target == "/events" || target.starts_with("/events?");
  if (!events || !state->gate->admits(credentials_of(request))) {
    Response refused =
        json_response(request, events ? http::status::unauthorized : http::status::not_found,
                      json_quote(events ? "Unauthorized" : "Not found"));
    refused.keep_alive(false);
    co_await http::async_write(stream, refused, asio::as_tuple(asio::use_awaitable));
    co_return;
  }
  stream.expires_never();
  auto session = std::make_shared<EventSession>(std::move(stream));
  session->socket.set_option(
      beast::websocket::stream_base::timeout::suggested(beast::role_type::server));
  // Listed before the handshake's answer goes out: an event emitted as soon as the page holds
  // its socket waits in the queue instead of being lost.
  EventSessions& sessions = state->sessions;
  std::list<std::shared_ptr<EventSession>>::iterator slot;
  {
    const std::lock_guard lock(sessions.mutex);
    // A handshake after stop() gets no events: its socket closes at once.
    if (sessions.stopped) session->queue.close();
    if (sessions.open.size() >= EventSessions::kLimit) evict_oldest(sessions);
    slot = sessions.open.insert(sessions.open.end(), session);
    ++sessions.count;
  }
  auto [error] =
      co_await session->socket.async_accept(request, asio::as_tuple(asio::use_awaitable));
  if (!error) {
    // On the connection's lane, beside the writer.
    spawn_logged(session->socket.get_executor(), "bridge event socket reader",
                 read_until_closed(session));
    co_await write_queued(session);
  }
  const std::lock_guard lock(sessions.mutex);
  if (!session->evicted) {
    sessions.open.erase(slot);
    --sessions.count;
  }
}

}  // namespace fernwick::shell
