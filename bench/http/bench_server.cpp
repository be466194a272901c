/*
 * Answers HTTP requests on a loopback port, choosing one of three prepared responses by how the
 * path starts. The constructor fills the responses and queues the accept coroutine before it
 * starts the threads, so the sessions read the shared responses without a lock. Each accepted
 * socket gets its own session coroutine, which serves one request after another until an error or
 * a request without keep-alive. The destructor stops the io_context and joins the threads before
 * the members they use are destroyed.
 */
#include "bench_server.h"

#include <array>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace fernwick::bench {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Returns the error code as the first part of a tuple, so a closed connection ends a coroutine by
// co_return and not by an exception.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

struct Answer {
  std::string head;
  std::string body;
};

Answer make_answer(unsigned status, std::string body) {
  // Content-Length tells a keep-alive client where this answer ends and the next begins.
  std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                     "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n";
  return {std::move(head), std::move(body)};
}

}  // namespace

struct BenchServer::Impl {
  Answer small;
  Answer blob;
  Answer missing = make_answer(404, "");
  asio::io_context io;
  // Port 0 lets the system pick a free port, which base_url() reads back.
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::vector<std::thread> threads;

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(kNoThrow);
      if (ec) co_return;
      socket.set_option(tcp::no_delay(true), ec);
      asio::co_spawn(io, session(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> session(tcp::socket socket) {
    // Stays outside the loop: one read may also take in bytes of the next request, and the next
    // parser must find them here.
    boost::beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::empty_body> parser;
      auto [ec, n] = co_await http::async_read(socket, buffer, parser, kNoThrow);
      if (ec) co_return;
      std::string_view target = parser.get().target();
      const Answer& answer = target.starts_with("/blob/")    ? blob
                             : target.starts_with("/small/") ? small
                                                             : missing;
      std::array<asio::const_buffer, 2> pieces{asio::buffer(answer.head),
                                               asio::buffer(answer.body)};
      auto [write_ec, written] = co_await asio::async_write(socket, pieces, kNoThrow);
      if (write_ec || !parser.get().keep_alive()) co_return;
    }
  }
};

BenchServer::BenchServer(std::string small, std::string blob, unsigned threads)
    : impl_(std::make_unique<Impl>()) {
  impl_->small = make_answer(200, std::move(small));
  impl_->blob = make_answer(200, std::move(blob));
  asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
  for (unsigned i = 0; i < threads; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

BenchServer::~BenchServer() {
  impl_->io.stop();
  for (auto& thread : impl_->threads) thread.join();
}

std::string BenchServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port());
}

}  // namespace fernwick::bench
