#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace fernwick::coop::tunnel {

/// The one thread on which tunnel sessions run their websocket, Yamux frames, keep-alive and
/// relays, started on first use and kept until the process ends. On the runtime's shared pool
/// every step would be queued for whichever worker is free, and each frame and each local read
/// handed from thread to thread; on a thread of its own the steps follow one another.
boost::asio::any_io_executor tunnel_thread();

/// Runs `task` on the tunnel thread and returns (or rethrows) once it has ended there and the
/// thread has finished with everything of the caller's that the task held, so that the caller
/// may go away at once. Cancelling the caller cancels the task.
boost::asio::awaitable<void> run_on_tunnel_thread(boost::asio::awaitable<void> task);

}  // namespace fernwick::coop::tunnel
