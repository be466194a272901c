/*
 * Turns each accept failure into a wait and a logging decision. Only exhaustion errors get a wait
 * and lengthen the run; other failures leave the run as it is.
 */
#include "net/loopback/accept_failures.h"

#include <algorithm>

#include <boost/asio/error.hpp>

namespace fernwick::net::loopback {

bool AcceptFailures::is_exhaustion(const boost::system::error_code& error) {
  namespace e = boost::asio::error;
  return error == e::no_descriptors || error == e::no_buffer_space || error == e::no_memory ||
         error == boost::system::errc::too_many_files_open_in_system;
}

AcceptFailures::Decision AcceptFailures::on_failure(const boost::system::error_code& error,
                                                    Clock::time_point now) {
  Decision decision;
  if (is_exhaustion(error)) {
    // 10 ms, doubling up to 640 ms while the failures go on.
    const unsigned doublings = std::min(consecutive_, 6u);
    decision.wait = std::chrono::milliseconds(10 << doublings);
    ++consecutive_;
  }
  // With a 10 s interval, failures at 0, 3, 7 and 11 s log at 0 with 0 suppressed and at 11 with
  // 2.
  if (!last_log_ || now - *last_log_ >= log_interval_) {
    decision.log_with_suppressed = suppressed_;
    suppressed_ = 0;
    last_log_ = now;
  } else {
    ++suppressed_;
  }
  return decision;
}

}  // namespace fernwick::net::loopback
