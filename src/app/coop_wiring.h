#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace fernwick::app {

/// Fills the co-op state (product account, installations, the page, the co-op service through
/// the host map) and hands its exit release to the shutdown.
void wire_coop(boost::asio::any_io_executor executor);

}  // namespace fernwick::app
