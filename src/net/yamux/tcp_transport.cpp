/*
 * Adapts a connected TCP socket to the transport interface a session runs over, handing Asio
 * errors back as return values instead of exceptions.
 */
#include "net/yamux/tcp_transport.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace fernwick::net::yamux {
namespace {

namespace asio = boost::asio;
constexpr std::size_t kReadChunk = 64 * 1024;

class TcpTransport final : public Transport {
 public:
  explicit TcpTransport(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

  asio::awaitable<std::expected<std::string, TransportEnd>> read() override {
    std::string chunk(kReadChunk, '\0');
    auto [error, n] =
        co_await socket_.async_read_some(asio::buffer(chunk), asio::as_tuple(asio::use_awaitable));
    // End of file is the peer's orderly close, so unlike other errors it is not marked as failed.
    if (error == asio::error::eof) co_return std::unexpected(TransportEnd{false, "end of stream"});
    if (error) co_return std::unexpected(TransportEnd{true, error.message()});
    // A read completes with whatever is there: after 100 bytes, the 65,536-byte chunk shrinks to
    // 100.
    chunk.resize(n);
    co_return chunk;
  }

  asio::awaitable<std::optional<std::string>> write(std::string bytes) override {
    // The coroutine owns `bytes`, so the buffer stays valid until everything is written or an
    // error comes.
    auto [error, n] = co_await asio::async_write(socket_, asio::buffer(bytes),
                                                 asio::as_tuple(asio::use_awaitable));
    if (error) co_return error.message();
    co_return std::nullopt;
  }

  void close() override {
    // The peer may have disconnected already, so errors here change nothing.
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  asio::ip::tcp::socket socket_;
};

}  // namespace

std::shared_ptr<Transport> make_tcp_transport(asio::ip::tcp::socket socket) {
  return std::make_shared<TcpTransport>(std::move(socket));
}

}  // namespace fernwick::net::yamux
