#include "platform/tcp_peer_owner.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "support/child_as_user.h"

namespace fernwick::platform {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A listener on loopback; each accepted connection's peer is looked up from the accepting side.
struct Loopback {
  asio::io_context io;
  tcp::acceptor acceptor{io, {asio::ip::make_address_v4("127.0.0.1"), 0}};

  tcp::socket connect() {
    tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    return client;
  }
};

// The owner of the peer of the connection `accepted`, as the test reads it.
std::string owner(TcpPeerOwners& owners, tcp::socket& accepted) {
  const auto found = owners.owner_of(accepted.native_handle());
  if (found) return "uid " + std::to_string(*found);
  return found.error().kind == PeerOwnerUnknown::Kind::kGone ? "gone"
                                                             : "unknown: " + found.error().why;
}

// The peer's user as the kernel recorded it, another user's included; a peer that has closed its
// socket, with bytes it sent still unread here or not, is gone (the diagnostics would name root).
TEST(TcpPeerOwners, TellsWhoOwnsThePeerOfALoopbackConnectionAndWhenItHasGone) {
  Loopback loopback;
  TcpPeerOwners owners;
  {
    tcp::socket client = loopback.connect();
    tcp::socket accepted = loopback.acceptor.accept();
    EXPECT_EQ(owner(owners, accepted), "uid " + std::to_string(::geteuid()));
    asio::write(client, asio::buffer(std::string("GET / HTTP/1.1\r\n\r\n")));
    client.close();
    EXPECT_EQ(owner(owners, accepted), "gone");
  }
  {
    const tcp::endpoint listener = loopback.acceptor.local_endpoint();
    test::ChildAsUser nobody(test::kNobody, [&listener] {
      // A plain socket, kept open until the child is killed.
      const int client = ::socket(AF_INET, SOCK_STREAM, 0);
      const bool connected = ::connect(client, listener.data(), listener.size()) == 0;
      return std::string(connected ? "connected" : "not connected");
    });
    ASSERT_EQ(nobody.answer(std::chrono::seconds(10)), "connected");
    tcp::socket accepted = loopback.acceptor.accept();
    EXPECT_EQ(owner(owners, accepted), "uid " + std::to_string(test::kNobody));
  }
}

}  // namespace
}  // namespace fernwick::platform
