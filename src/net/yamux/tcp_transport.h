#pragma once

#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "net/yamux/transport.h"

namespace fernwick::net::yamux {

/// A session's transport over a connected TCP socket.
std::shared_ptr<Transport> make_tcp_transport(boost::asio::ip::tcp::socket socket);

}  // namespace fernwick::net::yamux
