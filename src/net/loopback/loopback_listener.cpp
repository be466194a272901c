/*
 * Binds a loopback port and runs a coroutine that takes connections off the system's queue and
 * starts tasks for those it admits. start_loopback_listener puts the acceptor on a strand and
 * spawns accept_connections, which wraps the handler and goes through accept_sockets into
 * run_accept_loop. There a connection passes the peer check, the crowd check and the limits before
 * it is served; at the cap it goes to Admission, which holds the same serve function. The loop and
 * its connections share one ConnectionLimits. Closing the acceptor on its executor ends the loop.
 */
#include "net/loopback/loopback_listener.h"

#include <cctype>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "net/loopback/accept_failures.h"
#include "net/loopback/admission.h"
#include "net/loopback/connection_limits.h"
#include "net/loopback/loopback_connection.h"
#include "platform/queued_connection.h"

namespace fernwick::net::loopback {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Connections accepted one after another before the loop lets the strand run anything else.
constexpr std::size_t kAcceptBurst = 64;

std::string capitalized(std::string name) {
  // toupper is only defined for unsigned char values and EOF, so a negative char must be cast
  // first.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// Returns null once a step has failed and been logged. Open and bind share one error code: bind is
// skipped when open failed, and the log line then carries the reason from open.
std::shared_ptr<tcp::acceptor> bind_listener(const asio::any_io_executor& executor,
                                             const ListenerOptions& options) {
  auto acceptor = std::make_shared<tcp::acceptor>(executor);
  const tcp::endpoint& endpoint = options.bind_to;
  boost::system::error_code ec;
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  auto& logger = log::logger(options.log_target);
  if (ec) {
    logger.error("Failed to bind {} to {}:{}: {}", options.name, endpoint.address().to_string(),
                 endpoint.port(), ec.message());
    return nullptr;
  }
  acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    logger.error("Failed to prepare {} listener: {}", options.name, ec.message());
    return nullptr;
  }
  return acceptor;
}

// Serves one connection, counted in the limits while it runs; the connection is closed here,
// once, whatever the handler did.
asio::awaitable<void> serve_connection(std::shared_ptr<ConnectionLimits> limits, tcp::socket socket,
                                       [[maybe_unused]] ConnectionLimits::Open place,
                                       ConnectionHandler handler) {
  // `place` is never read. As a coroutine parameter it lives until the coroutine ends, and it is
  // destroyed after the local `connection`, so the connection stays counted until it is gone.
  LoopbackConnection connection(std::move(socket), std::move(limits));
  co_await handler(connection);
}

// The loop itself; runs on the acceptor's executor, where the connections run too.
asio::awaitable<void> run_accept_loop(std::shared_ptr<tcp::acceptor> acceptor,
                                      AcceptOptions options,
                                      std::function<asio::awaitable<void>(
                                          tcp::socket, ConnectionLimits::Open)> handler) {
  if (!options.report_failure) {
    options.report_failure = [name = capitalized(options.name),
                              &logger = log::logger(options.log_target)](
                                 const boost::system::error_code& ec, std::size_t unlogged) {
      logger.error("{} error: {} ({} more since the last report)", name, ec.message(), unlogged);
    };
  }
  ConnectionLimits& limits = *options.limits;
  AcceptFailures failures;
  asio::steady_timer pause(acceptor->get_executor());
  // Accepted without a wait between them while the system's queue holds connections: each
  // awaited accept would hand the loop to the runtime's threads and back, and a queue filled
  // by a crowd must drain faster than that, or the page's connections wait behind the crowd.
  boost::system::error_code unset;
  // accept_from works on the raw handle, so the handle itself must not block: on an empty queue a
  // blocking accept would hold up the whole strand instead of reporting "try again", which is what
  // ends a burst.
  acceptor->non_blocking(true, unset);
  // The socket belongs to the executor its connection runs on, so that its timers and deadlines
  // fire there too.
  const tcp protocol = acceptor->local_endpoint(unset).protocol();
  auto serve = [protocol,
                executor = acceptor->get_executor(), connection_executor = options.connection_executor,
                task_name = options.name + " connection",
                handler](platform::QueuedConnection queued, ConnectionLimits::Open place) {
    const asio::any_io_executor connection =
        connection_executor ? connection_executor() : executor;
    tcp::socket socket(connection);
    boost::system::error_code assigned;
    // The descriptor has one owner at a time: `queued` lets go only after the socket has taken it.
    // When assign fails, the early return leaves it with `queued`, and the place is dropped with
    // the parameters.
    socket.assign(protocol, queued.descriptor(), assigned);
    if (assigned) return;
    queued.release();
    spawn_logged(connection, task_name, handler(std::move(socket), std::move(place)));
  };
  // Admission gets a copy of `serve`, so a connection that had to wait starts in the same way as
  // one admitted at once.
  const auto admission = std::make_shared<Admission>(acceptor->get_executor(), protocol, options.limits,
                                                     options.shows_who_it_is, serve);
  // Closes the admission on every way out of the loop, an exception included. Declared after
  // `admission`, it is destroyed first, so its reference is still valid then.
  const struct Closing {
    Admission& admission;
    ~Closing() { admission.close(); }
  } closing{*admission};
  for (;;) {
    // Waits for readiness only and takes nothing off the queue; the accepting is done below.
    auto [ready] = co_await acceptor->async_wait(tcp::acceptor::wait_read,
                                                 asio::as_tuple(asio::use_awaitable));
    // close() cancels a pending wait, which gives operation_aborted. The is_open() test covers a
    // close that came after the wait had already finished, or during a pause. Other wait errors go
    // on to the accept, which reports its own.
    if (ready == asio::error::operation_aborted || !acceptor->is_open()) co_return;
    // After 64 connections the loop goes back to async_wait, where other work on the strand gets
    // its turn. The acceptor is tested on each round because at_cap can suspend the loop, and
    // close() may run meanwhile.
    for (std::size_t taken = 0; taken < kAcceptBurst && acceptor->is_open(); ++taken) {
      std::error_code accept_error;
      platform::QueuedConnection queued =
          platform::QueuedConnection::accept_from(acceptor->native_handle(), accept_error);
      // The queue is empty, the normal end of a burst, so it is neither counted nor logged as a
      // failure.
      if (accept_error == std::errc::resource_unavailable_try_again) break;
      if (accept_error) {
        const boost::system::error_code ec(accept_error.value(),
                                           boost::system::system_category());
        const auto decision = failures.on_failure(ec);
        // The optional is set when a report is due, and its value is the number of failures not
        // logged since the last one. Zero is a valid count, so the test is on the optional and not
        // on the number.
        if (decision.log_with_suppressed)
          options.report_failure(ec, *decision.log_with_suppressed);
        // Relief comes before the pause, so that an evicted connection has that time to end and
        // give back its handle before the next accept.
        limits.relieve(ec);
        if (decision.wait.count() > 0) {
          pause.expires_after(decision.wait);
          co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
        }
        break;
      }
      failures.on_success();
      // Another local user's connection is closed before anything of it is read.
      if (options.admits_peer && !options.admits_peer(queued)) continue;
      // Asked only while the limits are crowded, so in quiet times no connection pays for the
      // inspection. It follows the peer check, so a connection refused there is never inspected.
      if (options.turned_away_when_crowded && limits.crowded() &&
          options.turned_away_when_crowded(queued)) {
        queued.reset();
        continue;
      }
      // A free place moves along with the connection into its task. Without one, at_cap is awaited
      // here, so the loop accepts nothing more until it returns.
      if (std::optional<ConnectionLimits::Open> place = limits.admit())
        serve(std::move(queued), std::move(*place));
      else
        co_await admission->at_cap(std::move(queued));
    }
  }
}

}  // namespace

asio::awaitable<void> accept_sockets(
    std::shared_ptr<tcp::acceptor> acceptor, AcceptOptions options,
    std::function<asio::awaitable<void>(tcp::socket, ConnectionLimits::Open)> handler) {
  // The caller may run on another executor than the acceptor's strand; the loop shares the
  // connection caps with the connections, so it runs where they do.
  const asio::any_io_executor executor = acceptor->get_executor();
  // The executor was read into a local first because this same call moves `acceptor` away, and the
  // order of evaluating arguments is not fixed. The caller resumes when the loop has ended.
  co_await asio::co_spawn(
      executor, run_accept_loop(std::move(acceptor), std::move(options), std::move(handler)),
      asio::use_awaitable);
}

asio::awaitable<void> accept_connections(std::shared_ptr<tcp::acceptor> acceptor, std::string name,
                                         ConnectionHandler handler, std::string log_target) {
  auto limits = std::make_shared<ConnectionLimits>();
  // `limits` is copied into the lambda before it is moved into the options below, so the loop and
  // the connections count on the same object. serve_connection takes the handler by value, which
  // gives each connection's coroutine a copy of its own.
  auto serve = [limits, handler = std::move(handler)](tcp::socket socket,
                                                      ConnectionLimits::Open counted) {
    return serve_connection(limits, std::move(socket), std::move(counted), handler);
  };
  AcceptOptions options{
      .name = std::move(name), .limits = std::move(limits), .log_target = std::move(log_target)};
  co_await accept_sockets(std::move(acceptor), std::move(options), std::move(serve));
}

LoopbackListener::LoopbackListener(std::uint16_t port, std::shared_ptr<tcp::acceptor> acceptor)
    : port_(port), acceptor_(std::move(acceptor)) {}

void LoopbackListener::close() const {
  // An acceptor must not be used from two threads at once, so the close runs on its executor. The
  // captured pointer keeps it alive even if this listener is destroyed first, and the ignored
  // error makes a second close harmless.
  asio::dispatch(acceptor_->get_executor(), [acceptor = acceptor_] {
    boost::system::error_code ignored;
    acceptor->close(ignored);
  });
}

std::optional<LoopbackListener> start_loopback_listener(const asio::any_io_executor& executor,
                                                        const ListenerOptions& options,
                                                        ConnectionHandler handler) {
  const asio::any_io_executor strand = asio::make_strand(executor);
  auto acceptor = bind_listener(strand, options);
  if (!acceptor) return std::nullopt;
  boost::system::error_code ec;
  // With port 0 in `bind_to` the system picks the port, so the real one has to be read back from
  // the bound acceptor.
  const tcp::endpoint local = acceptor->local_endpoint(ec);
  if (ec) {
    log::logger(options.log_target)
        .error("Failed to read {} local address: {}", options.name, ec.message());
    return std::nullopt;
  }
  // The loop gets its own reference to the acceptor. Dropping the returned LoopbackListener
  // therefore does not stop accepting; only close() does.
  spawn_logged(strand, options.name,
               accept_connections(acceptor, options.name, std::move(handler),
                                  std::string(options.log_target)));
  return LoopbackListener(local.port(), std::move(acceptor));
}

}  // namespace fernwick::net::loopback
