#pragma once

// A blocking client of the page bridge for tests: plain HTTP requests with chosen headers and
// an event socket reader. Used against in-process servers and the spawned launcher alike.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace fernwick::test {

namespace bridge_http = boost::beast::http;

struct BridgeReply {
  unsigned status = 0;
  std::string content_type;
  std::string body;
  std::map<std::string, std::string> headers;
};

/// Headers of one request; by default the bridge's own Host and the bearer secret.
struct BridgeRequest {
  std::string method = "POST";
  std::string target;
  std::string body;
  std::string content_type = "application/json";
  std::optional<std::string> host;  ///< default "127.0.0.1:PORT"
  std::optional<std::string> origin;
  std::optional<std::string> authorization;  ///< default "Bearer <secret>"
  std::optional<std::string> cookie;
  bool no_authorization = false;
  std::optional<std::string> referer;  ///< the page that makes the request
};

class BridgeClient {
 public:
  BridgeClient(std::uint16_t port, std::string secret) : port_(port), secret_(std::move(secret)) {}

  BridgeReply send(const BridgeRequest& wanted) const {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port_});
    stream.expires_after(std::chrono::seconds(60));
    bridge_http::request<bridge_http::string_body> request{
        bridge_http::string_to_verb(wanted.method), wanted.target, 11};
    request.set(bridge_http::field::host, wanted.host.value_or(host()));
    if (wanted.origin) request.set(bridge_http::field::origin, *wanted.origin);
    if (!wanted.no_authorization) {
      request.set(bridge_http::field::authorization,
                  wanted.authorization.value_or("Bearer " + secret_));
    }
    if (wanted.cookie) request.set(bridge_http::field::cookie, *wanted.cookie);
    if (wanted.referer) request.set(bridge_http::field::referer, *wanted.referer);
    if (wanted.method == "POST") request.set(bridge_http::field::content_type, wanted.content_type);
    request.body() = wanted.body;
    request.prepare_payload();
    bridge_http::write(stream, request);
    boost::beast::flat_buffer buffer;
    bridge_http::response_parser<bridge_http::string_body> parser;
    parser.body_limit(256u << 20);
    bridge_http::read(stream, buffer, parser);
    auto response = parser.release();
    BridgeReply reply{response.result_int(),
                      std::string(response[bridge_http::field::content_type]),
                      response.body(),
                      {}};
    for (const auto& field : response) {
      reply.headers[std::string(field.name_string())] = std::string(field.value());
    }
    return reply;
  }

  /// Calls a command with a JSON payload.
  BridgeReply call(const std::string& encoded_name, const std::string& json = "{}") const {
    return send({.target = "/ipc/" + encoded_name, .body = json});
  }

  /// Calls a command as the page at `page` ("/console.html?…") of this bridge does.
  BridgeReply call_from(const std::string& page, const std::string& encoded_name,
                        const std::string& json = "{}") const {
    return send({.target = "/ipc/" + encoded_name,
                 .body = json,
                 .referer = "http://" + host() + page});
  }

  BridgeReply get(const std::string& target) const {
    return send({.method = "GET", .target = target, .content_type = ""});
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::uint16_t port() const { return port_; }
  const std::string& secret() const { return secret_; }

 private:
  std::uint16_t port_;
  std::string secret_;
};

/// An event socket of the bridge; read() waits for the next message.
class EventSocket {
 public:
  EventSocket(std::uint16_t port, const std::string& secret,
              std::optional<std::string> origin = std::nullopt)
      : socket_(io_) {
    boost::asio::ip::tcp::socket& raw = socket_.next_layer();
    raw.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    socket_.set_option(boost::beast::websocket::stream_base::decorator(
        [secret, origin](boost::beast::websocket::request_type& request) {
          request.set(bridge_http::field::authorization, "Bearer " + secret);
          if (origin) request.set(bridge_http::field::origin, *origin);
        }));
    socket_.handshake("127.0.0.1:" + std::to_string(port), "/events");
  }

  std::string read() {
    boost::beast::flat_buffer buffer;
    socket_.read(buffer);
    return boost::beast::buffers_to_string(buffer.data());
  }

  /// The next message, or none when nothing came within `limit` (the socket is then cut).
  std::optional<std::string> read_for(std::chrono::milliseconds limit) {
    boost::beast::flat_buffer buffer;
    std::optional<boost::system::error_code> outcome;
    socket_.async_read(
        buffer, [&outcome](boost::system::error_code error, std::size_t) { outcome = error; });
    io_.restart();
    io_.run_for(limit);
    if (!outcome) {
      cut();
      io_.restart();
      io_.run();
      return std::nullopt;
    }
    if (*outcome) throw boost::system::system_error(*outcome);
    return boost::beast::buffers_to_string(buffer.data());
  }

  /// Ends a read() that another thread waits in (it then throws).
  void cut() {
    boost::system::error_code ignored;
    socket_.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
};

}  // namespace fernwick::test
