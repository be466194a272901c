/*
 * Lets one launcher process take further launches over a local stream socket. The new process
 * sends its LaunchRequest as JSON, shuts down its sending side and reads until the listener
 * closes; the listener reads to that end, passes the request to its handler and sends back the
 * handler's text. End of stream is the only framing in both directions, so each side has to end
 * its stream for the other to go on.
 */
#include "shell/single_instance.h"

#include <chrono>
#include <future>
#include <system_error>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "core/error.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/peer_user.h"
#include "serde/json.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "shell/runtime_file.h"

namespace fernwick::shell {
namespace {

namespace asio = boost::asio;
using local = asio::local::stream_protocol;

constexpr std::size_t kRequestLimit = 64 * 1024;
constexpr auto kHandOverLimit = std::chrono::seconds(10);

spdlog::logger& single_instance_log() { return log::logger("shell::single_instance"); }

// A template because InstanceListener::State is defined only further down. The coroutine owns the
// socket, so each way out closes it.
template <class State>
asio::awaitable<void> take_launch(local::socket socket, std::shared_ptr<State> state) {
  std::string text;
  auto buffer = asio::dynamic_buffer(text, kRequestLimit);
  auto [error, size] =
      co_await asio::async_read(socket, buffer, asio::as_tuple(asio::use_awaitable));
  // eof is the good outcome: the sender has finished. A text that fills all 65536 bytes ends the
  // read without an error and is refused here too.
  if (error != asio::error::eof) {
    single_instance_log().warn("single instance: could not read a launch: {}", error.message());
    co_return;
  }
  // Stays empty when the text does not parse or the handler throws; the sender then still sees its
  // launch as taken.
  std::string reply;
  try {
    reply = state->on_launch(serde::from_json<LaunchRequest>(text));
  } catch (const std::exception& failure) {
    single_instance_log().warn("single instance: ignored a launch: {}", failure.what());
  }
  // Only the reply depends on who sent the launch: on_launch has run by now, and a sender of
  // another user reads an empty answer.
  if (!reply.empty() && !platform::peer_is_same_user(socket.native_handle())) {
    single_instance_log().warn("single instance: a launch of another user gets no answer");
    reply.clear();
  }
  if (!reply.empty()) {
    co_await asio::async_write(socket, asio::buffer(reply), asio::as_tuple(asio::use_awaitable));
  }
  // Closing tells the new process that its launch was taken.
}

bool socket_answers(asio::io_context& context, const local::endpoint& endpoint) {
  local::socket probe(context);
  boost::system::error_code error;
  probe.connect(endpoint, error);
  return !error;
}

}  // namespace

// Shared by the listener, the accept loop and each launch being read, so it can outlive the
// listener. on_launch may still be called then, and what it uses must last as long.
struct InstanceListener::State {
  State(asio::io_context& context, std::filesystem::path path, Handler handler)
      : context(context),
        acceptor(context),
        socket_path(std::move(path)),
        on_launch(std::move(handler)) {}
  asio::io_context& context;
  local::acceptor acceptor;
  std::filesystem::path socket_path;
  Handler on_launch;
};

std::filesystem::path instance_socket_path() { return instance_folder() / "instance.sock"; }

std::optional<std::string> hand_over_to_running_instance(const std::filesystem::path& socket_path,
                                                         const LaunchRequest& request) {
  asio::io_context context;
  local::socket socket(context);
  boost::system::error_code error;
  socket.connect(local::endpoint(socket_path.string()), error);
  if (error) return std::nullopt;
  const std::string text = serde::to_json(request);
  std::string reply;
  bool taken = false;
  asio::async_write(socket, asio::buffer(text), [&](boost::system::error_code write_error, size_t) {
    if (write_error) return;
    // Without this the listener would go on waiting for the end of the request, and neither side
    // would finish before the limit.
    socket.shutdown(local::socket::shutdown_send, write_error);
    asio::async_read(socket, asio::dynamic_buffer(reply, kRequestLimit),
                     [&](boost::system::error_code read_error, size_t) {
                       taken = read_error == asio::error::eof;
                     });
  });
  // The limit covers sending and reading together. nullopt means the launch was not confirmed, an
  // empty string that it was taken without an answer.
  context.run_for(kHandOverLimit);
  if (!taken) return std::nullopt;
  return reply;
}

InstanceListener::InstanceListener(asio::io_context& context, std::filesystem::path socket_path,
                                   Handler on_launch)
    : state_(std::make_shared<State>(context, std::move(socket_path), std::move(on_launch))) {
  boost::system::error_code error;
  const local::endpoint endpoint(state_->socket_path.string());
  state_->acceptor.open(endpoint.protocol(), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  // When something answers the probe, the error stays address_in_use and the constructor throws
  // below, so a live instance keeps its socket file.
  if (error == asio::error::address_in_use && !socket_answers(context, endpoint)) {
    // A file left by an instance that ended without cleaning up.
    std::error_code ignored;
    std::filesystem::remove(state_->socket_path, ignored);
    error.clear();
    state_->acceptor.bind(endpoint, error);
  }
  if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw Error(fmt::format("Failed to listen for further launches: {}", error.message()));
  }
  // The state is a parameter, not a capture: a coroutine keeps its parameters in its frame, while
  // captures would go with the temporary lambda at the end of this statement.
  spawn_logged(context.get_executor(), "single instance listener",
               [](std::shared_ptr<State> state) -> asio::awaitable<void> {
                 while (state->acceptor.is_open()) {
                   auto [accept_error, socket] =
                       co_await state->acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
                   if (accept_error) {
                     if (!state->acceptor.is_open()) co_return;
                     continue;
                   }
                   // Each launch on its own, so that one that never finishes sending cannot
                   // hold up the next.
                   spawn_logged(state->acceptor.get_executor(), "single instance launch",
                                take_launch(std::move(socket), state));
                 }
               }(state_));
}

InstanceListener::~InstanceListener() {
  // The accept loop touches the acceptor on the context's threads; while another thread runs
  // the context, the acceptor is closed there rather than under the loop's feet.
  const auto close = [state = state_] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
  };
  // On a stopped context a posted close would not run, and on the context's own thread the wait
  // could block the very thread that has to run it.
  if (state_->context.stopped() || state_->context.get_executor().running_in_this_thread()) {
    close();
  } else {
    // Shared, because the posted close may still run after the wait below has given up.
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    asio::post(state_->context, [close, closed] {
      close();
      closed->set_value();
    });
    if (done.wait_for(kHandOverLimit) != std::future_status::ready) close();
  }
  std::error_code removed;
  std::filesystem::remove(state_->socket_path, removed);
}

}  // namespace fernwick::shell
