/*
 * Sends one bridge command as an HTTP POST over loopback under a deadline, and reads from /proc
 * whether a process is alive. Each call builds its own context, stream and buffers, so nothing
 * carries over to the next. An empty reply stands for a failed connect, write or read as well as a
 * missed deadline, so a caller needs the process check to tell a crash from a hang.
 */
#include "app/bridge_table/bridge_call.h"

#include <fstream>

#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace fernwick::test::bridge {

namespace http = boost::beast::http;

std::optional<BridgeReply> call_within(const BridgeClient& client, const std::string& name,
                                       const std::string& body,
                                       std::chrono::steady_clock::duration deadline) {
  boost::asio::io_context io;
  boost::beast::tcp_stream stream(io);
  http::request<http::string_body> request{http::verb::post, "/ipc/" + name, 11};
  request.set(http::field::host, client.host());
  request.set(http::field::authorization, "Bearer " + client.secret());
  request.set(http::field::content_type, "application/json");
  request.body() = body;
  request.prepare_payload();
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(256u << 20);
  std::optional<BridgeReply> reply;
  const boost::asio::ip::tcp::endpoint bridge{boost::asio::ip::make_address_v4("127.0.0.1"),
                                              client.port()};
  // The handlers hold references to this function's locals; they run only inside run_for below,
  // while those locals still exist.
  stream.async_connect(bridge, [&](boost::system::error_code error) {
    if (error) return;
    http::async_write(stream, request, [&](boost::system::error_code error, std::size_t) {
      if (error) return;
      http::async_read(stream, buffer, parser, [&](boost::system::error_code error, std::size_t) {
        if (error) return;
        const auto& response = parser.get();
        reply = BridgeReply{response.result_int(),
                            std::string(response[http::field::content_type]),
                            response.body(),
                            {}};
      });
    });
  });
  // Returns early once the handler chain ends, since no work is left; at the deadline it returns
  // with `reply` still empty.
  io.run_for(deadline);
  return reply;
}

bool running(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The name may itself hold spaces or ')', so the last ')' counts: in "42 (a) b) S 1" the state
  // is the S two places after it.
  const auto end_of_name = text.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < text.size() &&
         text[end_of_name + 2] != 'Z' && text[end_of_name + 2] != 'X';
}

}  // namespace fernwick::test::bridge
