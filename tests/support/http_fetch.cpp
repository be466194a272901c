/*
 * Makes one blocking HTTP/1.1 exchange: takes the URL apart, connects, sends the request, reads
 * the whole response and copies it into a plain struct. Nothing is kept between calls.
 */
#include "support/http_fetch.h"

#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

namespace fernwick::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

FetchedResponse http_fetch(const std::string& url, const std::string& method,
                           const HeaderList& headers, const std::string& body) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->scheme() != "http") throw std::invalid_argument("not an http URL: " + url);
  std::string target =
      parsed->encoded_target().empty() ? "/" : std::string(parsed->encoded_target());
  std::string port = parsed->has_port() ? std::string(parsed->port()) : "80";

  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  beast::tcp_stream stream(io);
  stream.connect(resolver.resolve(std::string(parsed->host_address()), port));

  http::request<http::string_body> request(http::string_to_verb(method), target, 11);
  request.set(http::field::host, std::string(parsed->encoded_host_and_port()));
  // `insert` adds a field where `set` would replace it, so a name given twice is sent twice.
  for (const auto& [name, value] : headers) request.insert(name, value);
  request.body() = body;
  // Sets the Content-Length; a POST or PUT without a body thus states a length of 0.
  if (!body.empty() || method == "POST" || method == "PUT") request.prepare_payload();
  request.keep_alive(false);
  http::write(stream, request);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Raises Beast's default limit for response bodies to 1 GiB (2^30 bytes); a larger body makes
  // the read throw.
  parser.body_limit(1u << 30);
  // An answer to HEAD may state a Content-Length but has no body; without this the read would wait
  // for one.
  if (method == "HEAD") parser.skip(true);
  http::read(stream, buffer, parser);
  auto response = parser.release();

  FetchedResponse out;
  out.status = response.result_int();
  for (const auto& field : response) {
    out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  out.body = std::move(response.body());
  // The answer is already complete, so a failed shutdown, as when the server closed first, does
  // not matter.
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  return out;
}

}  // namespace fernwick::test
