#pragma once

#include <boost/asio/io_context.hpp>

namespace fernwick {

/// The executor of a context that is never run and never destroyed, for objects that live
/// longer than any runtime, such as a lock in a process-wide slot: their services stay valid
/// to the process's end, and the tasks that wait on them resume on their own executors.
/// Unlike asio's system executor, it starts no threads.
boost::asio::io_context::executor_type unbound_executor();

}  // namespace fernwick
