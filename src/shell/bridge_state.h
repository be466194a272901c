#pragma once

// Internal to the bridge: the state its connections share.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "core/io_lanes.h"
#include "net/loopback/connection_limits.h"
#include "shell/bridge_auth.h"
#include "shell/bridge_server.h"

namespace fernwick::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

/// One open event socket and the queue of messages waiting to be written to it. The socket
/// is used on its connection's lane only; the queue takes messages from any thread.
struct EventSession {
  using Queue = asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                            std::shared_ptr<const std::string>)>;
  static constexpr std::size_t kQueueLimit = 4096;

  explicit EventSession(beast::tcp_stream stream)
      : socket(std::move(stream)), queue(socket.get_executor(), kQueueLimit) {}

  beast::websocket::stream<beast::tcp_stream> socket;
  Queue queue;
  /// Closed to make room for a newer socket (under EventSessions::mutex).
  bool evicted = false;
};

/// The open event sockets, which emit() reaches from any thread.
struct EventSessions {
  /// A page keeps one per window. One more closes the oldest, so that sockets a page left
  /// behind (or that never read) hold a few of the bridge's places, never the ones its calls
  /// need.
  static constexpr std::size_t kLimit = 32;

  std::mutex mutex;
  std::list<std::shared_ptr<EventSession>> open;  ///< oldest first
  /// Set by stop(): a socket whose handshake ends later is closed at once.
  bool stopped = false;
  std::atomic<std::size_t> count{0};
};

/// The acceptor runs on the door lane of `lanes`, and each connection its whole life on the next
/// lane in turn. The state lives while any connection does, which may be after the server has
/// gone (never after the lanes).
struct BridgeState {
  BridgeState(IoLanes& lanes, BridgeOptions opts)
      : lanes(lanes), options(std::move(opts)), acceptor(lanes.door()) {}

  IoLanes& lanes;
  BridgeOptions options;
  tcp::acceptor acceptor;
  std::unique_ptr<BridgeGate> gate;
  std::uint16_t port = 0;
  EventSessions sessions;
  /// Held shared while a request runs what the options point to (the handler, the pages, the
  /// access list); ~BridgeServer takes it alone and sets `detached`, after which requests are
  /// refused, as those may be gone.
  std::shared_mutex serving;
  bool detached = false;
  /// The caps of the bridge's connections; waiting ones have not yet sent a head that passed
  /// the gate.
  std::shared_ptr<net::loopback::ConnectionLimits> limits =
      std::make_shared<net::loopback::ConnectionLimits>();
};

/// What the gate makes of a request's head, before any of its body is read.
struct HeadCheck {
  /// The answer to a head that may go no further (not exactly one Host, a foreign Host or
  /// Origin, no secret, a sign-in that announces a body): its body is never read.
  std::optional<Response> refusal;
  /// The secret or a session shown: the page's own request. A sign-in (/auth) that may go on
  /// has shown nothing yet; its token counts only as it is answered.
  bool shown = false;
};

/// Checks a head; `announces_body`: more than the head is to come.
HeadCheck check_head(BridgeState& state, const Request& head, bool announces_body);

/// Answers one HTTP request that is not a WebSocket upgrade and passed check_head(); once the
/// server has gone, "Service Unavailable" without running anything. The caller keeps `state`
/// alive until it has its answer (a connection holds it for as long as it is served).
asio::awaitable<Response> answer_request(BridgeState& state, Request request);

/// Runs an accepted upgrade to /events until the socket closes.
asio::awaitable<void> serve_event_socket(std::shared_ptr<BridgeState> state,
                                         beast::tcp_stream stream, Request request);

/// The credentials of a request, for the gate.
RequestCredentials credentials_of(const Request& request);

/// A response with a JSON body.
Response json_response(const Request& request, http::status status, std::string body);

}  // namespace fernwick::shell
