#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/call.h"
#include "core/app_configuration.h"
#include "core/event_sink.h"

namespace fernwick {
class IoLanes;
}

namespace fernwick::shell::context {
class PageAccessList;
}

namespace fernwick::shell {

class PageFileMap;
struct BridgeState;

/// Hands one call to the dispatcher; false when no command has the call's name.
using CallHandler = std::function<bool(command::Call&, command::Resolver&)>;

/// Settings of the bridge.
struct BridgeOptions {
  std::string secret;                         ///< 64 hex digits, see generate_secret()
  const PageFileMap* pages = nullptr;         ///< the page served to every other GET
  CallHandler handler;                        ///< where POST /ipc/<name> goes
  std::size_t body_limit = 32 * 1024 * 1024;  ///< largest call payload accepted
  /// The calling window of every call.
  std::string window_label{kAppConfiguration.main_window.label};
  /// The folders whose pictures GET /asset may answer (asset_request.h); none when empty.
  std::function<std::vector<std::filesystem::path>()> asset_folders;
  /// The shell operations ("plugin:…") the page may call; a refused one answers 422 with
  /// "Command {} not allowed by ACL" and runs nothing. Without a list every one is refused.
  const context::PageAccessList* access = nullptr;
  /// Pages that windows of their own show ("/console.html" → "console"): a call made by such a
  /// page (its Referer, of this server's origin) comes from that window, every other call from
  /// `window_label`.
  std::vector<std::pair<std::string, std::string>> page_windows;
  /// The port to listen on when it is free (the last run's, so that a page left open finds the
  /// launcher again after a restart); 0 or a taken port: one the system chooses.
  std::uint16_t preferred_port = 0;
};

/// The loopback HTTP and WebSocket server through which the page reaches the launcher:
/// POST /ipc/<name> carries calls, the WebSocket /events carries events, /auth?token= opens a
/// browser session and every other GET is a page file. Every request must come by the
/// server's own address (Host, Origin) and present the secret; anything else gets 401 and
/// runs nothing. The head is checked before any body is read, so a caller without the secret
/// never makes the server hold a body (a sign-in takes none); connections that have not yet
/// shown the secret are few and short-lived (one answer each, closing), so idle or slow strangers
/// cannot starve the page, and the page's own idle sockets (event sockets, bodies that never come)
/// leave room for its calls. A connection of another local user is closed as it is accepted.
///
/// The listener runs on the first of the given lanes, and each connection its whole life on one
/// lane, the next in turn: a call costs one receive and one send on that lane's thread and
/// wakes no other thread unless its command runs elsewhere. Every member may be called from any
/// thread. Connections may outlive the server (they keep what they share alive), never the
/// lanes: once the server is destroyed they run nothing more that the options point to.
class BridgeServer final : public EventSink {
 public:
  BridgeServer(IoLanes& lanes, BridgeOptions options);
  /// stop(), then waits for the requests that are running the handler or reading the options.
  ~BridgeServer() override;
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  /// Binds 127.0.0.1 on the preferred port, or on one chosen by the system when that one is
  /// taken, and listens; connections wait until serve(). Throws fernwick::Error when the
  /// address cannot be bound.
  void start();

  /// Starts accepting and serving connections, once what the handler needs is in place.
  void serve();

  /// Closes the listener and every event socket; calls in flight still get their answers
  /// while the executor runs.
  void stop();

  std::uint16_t port() const;
  /// "http://127.0.0.1:PORT"
  std::string url() const;
  const std::string& secret() const;

  /// "http://127.0.0.1:PORT/auth?token=T" with a fresh single-use launch token T (never the
  /// secret): it opens one browser session, landing on `landing`. Issuing it retires the token
  /// of any earlier entry address.
  std::string entry_url(std::string_view landing = "/");

  /// Whether an address entry_url() gave still opens a session: nobody has used it and no later
  /// entry address has retired it.
  bool entry_url_opens(std::string_view entry_url) const;

  /// The address a browser view opens: a file:// page written to `folder` (mode 0600) that
  /// forwards to /auth with a single-use launch token, so the token never stands on a command
  /// line that every local user can read. The new session lands on `landing`, a path of this
  /// server (the console page, for example).
  std::string browser_entry_url(const std::filesystem::path& folder,
                                std::string_view landing = "/");

  /// The path a view of the launcher's own opens first: /auth with a fresh single-use launch
  /// token, which sets the view's session cookie and lands on `landing`. The token lives only
  /// in the process's memory: never on a command line, never in a file.
  std::string view_entry_path(std::string_view landing = "/");

  /// Sends {"event":NAME,"payload":PAYLOAD} to every connected event socket. Names are
  /// letters, digits, "-", "/", ":" and "_"; an emit with any other name is logged and dropped.
  void emit(std::string_view event, std::string payload_json) override;

  /// Number of open event sockets (for tests that wait for the page to listen).
  std::size_t event_socket_count() const;

 private:
  std::shared_ptr<BridgeState> state_;
};

/// Whether an event name may be emitted.
bool is_valid_event_name(std::string_view name);

}  // namespace fernwick::shell
