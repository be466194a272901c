/*
 * Works out which proxy, if any, a websocket connection goes through, and talks that proxy into
 * opening a tunnel over an already connected stream. proxy_route turns the settings into a
 * ProxyRoute; open_tunnel then runs either an HTTP CONNECT or a SOCKS5 handshake with it. The
 * handshake coroutines mostly return an optional error text, where nullopt means success, and each
 * step stops at the first failure. They must read exactly the proxy's answer and no more, because
 * the next byte on the stream belongs to the destination.
 */
#include "net/websocket/proxy_tunnel.h"

#include <array>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/url/parse.hpp>

#include "net/websocket/no_throw.h"
#include "net/websocket/websocket_address.h"

namespace fernwick::net::websocket {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

std::string base64(std::string_view bytes) {
  // Base64 gives 4 characters for every 3 bytes begun: 5 bytes need 4 * ((5 + 2) / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator and is
  // not in the returned count.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// A colon in the host can only mean an IPv6 address here, and that needs brackets to keep its
// colons apart from the port: "::1" and 443 give "[::1]:443", while "example.org" gives
// "example.org:443".
std::string authority(std::string_view host, std::uint16_t port) {
  const bool ipv6 = host.find(':') != std::string_view::npos;
  return ipv6 ? fmt::format("[{}]:{}", host, port) : fmt::format("{}:{}", host, port);
}

asio::awaitable<std::optional<std::string>> http_connect(beast::tcp_stream& stream,
                                                         const ProxyRoute& route,
                                                         const std::string& host,
                                                         std::uint16_t port) {
  const std::string target = authority(host, port);
  std::string request = fmt::format("CONNECT {0} HTTP/1.1\r\nHost: {0}\r\n", target);
  if (route.login) {
    request +=
        "Proxy-Authorization: Basic " + base64(*route.login + ":" + *route.password) + "\r\n";
  }
  request += "\r\n";
  auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(request), kNoThrow);
  if (write_error) co_return fmt::format("proxy connection failed: {}", write_error.message());
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::empty_body> parser;
  parser.skip(true);  // a tunnel's answer has no body; the server's bytes follow it
  auto [read_error, read] = co_await beast::http::async_read(stream, buffer, parser, kNoThrow);
  if (read_error) co_return fmt::format("proxy answer unreadable: {}", read_error.message());
  const unsigned status = parser.get().result_int();
  // Any 2xx status opens the tunnel, not just 200.
  if (status < 200 || status > 299) {
    co_return fmt::format("proxy refused the tunnel to {} (HTTP {})", target, status);
  }
  // Bytes read past the head sit in this local buffer and would be lost on return, leaving the
  // stream with a gap. The tunnel is given up instead.
  if (buffer.size() != 0) co_return std::string("proxy sent bytes before the tunnel opened");
  co_return std::nullopt;
}

// One SOCKS5 round trip: sends the request, then reads exactly `size` bytes, replacing what
// `answer` held. A proxy that closes early counts as a failure, so after success callers may index
// `answer` up to `size` - 1.
asio::awaitable<std::optional<std::string>> exchange(beast::tcp_stream& stream,
                                                     const std::string& request,
                                                     std::string& answer, std::size_t size) {
  auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(request), kNoThrow);
  if (write_error) co_return fmt::format("proxy connection failed: {}", write_error.message());
  answer.assign(size, '\0');
  auto [read_error, read] = co_await asio::async_read(stream, asio::buffer(answer), kNoThrow);
  if (read_error) co_return fmt::format("proxy connection failed: {}", read_error.message());
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> read_more(beast::tcp_stream& stream, std::string& into,
                                                      std::size_t size) {
  // Read into a separate string, so `into` keeps its old content when the read fails.
  std::string more(size, '\0');
  auto [error, read] = co_await asio::async_read(stream, asio::buffer(more), kNoThrow);
  if (error) co_return fmt::format("proxy connection failed: {}", error.message());
  into += more;
  co_return std::nullopt;
}

// The SOCKS5 address of the destination: a name for the proxy to resolve, or an address.
asio::awaitable<std::expected<std::string, std::string>> socks_address(beast::tcp_stream& stream,
                                                                       const ProxyRoute& route,
                                                                       const std::string& host) {
  boost::system::error_code parse_error;
  // Parsing doubles as the test for a literal address, which is sent as an address for both SOCKS5
  // kinds. Only a real name depends on the kind: kSocks5Names passes it on to the proxy, kSocks5
  // resolves it on this machine.
  auto literal = asio::ip::make_address(host, parse_error);
  if (parse_error && route.kind == ProxyRoute::Kind::kSocks5Names) {
    // The length travels in a single byte, so 255 is the most it can say. "example.org" becomes
    // 03, 0b and then its 11 characters.
    if (host.size() > 255) co_return std::unexpected(std::string("host name too long for SOCKS5"));
    co_return std::string("\x03", 1) + static_cast<char>(host.size()) + host;
  }
  if (parse_error) {
    tcp::resolver resolver(stream.get_executor());
    // The empty service leaves the port at 0; only the address of the first result is used, and
    // the port is added by socks5_connect.
    auto [error, results] = co_await resolver.async_resolve(host, "", kNoThrow);
    if (error || results.empty()) {
      co_return std::unexpected(fmt::format("failed to resolve {}: {}", host, error.message()));
    }
    literal = results.begin()->endpoint().address();
  }
  if (literal.is_v4()) {
    const auto bytes = literal.to_v4().to_bytes();
    co_return std::string("\x01", 1) + std::string(bytes.begin(), bytes.end());
  }
  const auto bytes = literal.to_v6().to_bytes();
  co_return std::string("\x04", 1) + std::string(bytes.begin(), bytes.end());
}

// Sends login and password, each behind a one-byte length, hence the 255 limit: "ann" and "pw" go
// out as 01 03 "ann" 02 "pw". The second byte of the answer is the status, where 0 means accepted.
asio::awaitable<std::optional<std::string>> socks5_login(beast::tcp_stream& stream,
                                                         const ProxyRoute& route) {
  if (route.login->size() > 255 || route.password->size() > 255) {
    co_return std::string("proxy credentials too long for SOCKS5");
  }
  const std::string request = std::string("\x01", 1) + static_cast<char>(route.login->size()) +
                              *route.login + static_cast<char>(route.password->size()) +
                              *route.password;
  std::string answer;
  if (auto failed = co_await exchange(stream, request, answer, 2)) co_return failed;
  if (answer[1] != 0) co_return std::string("proxy refused the credentials");
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> socks5_connect(beast::tcp_stream& stream,
                                                           const ProxyRoute& route,
                                                           const std::string& host,
                                                           std::uint16_t port) {
  // Version, number of methods, then the methods: 00 is no login, 02 is login and password. With a
  // login both are offered and the proxy chooses. The explicit lengths are needed because the
  // strings contain a zero byte, at which a plain C string would end.
  const std::string greeting =
      route.login ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
  std::string answer;
  if (auto failed = co_await exchange(stream, greeting, answer, 2)) co_return failed;
  if (answer[0] != 0x05) co_return std::string("proxy does not speak SOCKS5");
  // Method 02 counts only if it was offered. A proxy that picks it without a login at hand falls
  // into the next branch and is refused, so socks5_login never runs with an empty `login`.
  if (answer[1] == 0x02 && route.login) {
    if (auto failed = co_await socks5_login(stream, route)) co_return failed;
  } else if (answer[1] != 0x00) {
    co_return std::string("proxy accepts none of the offered SOCKS5 methods");
  }
  auto address = co_await socks_address(stream, route, host);
  if (!address) co_return address.error();
  // The port goes out high byte first: 443 is 0x01bb, sent as 01 bb.
  const std::string request = std::string("\x05\x01\x00", 3) + *address +
                              static_cast<char>(port >> 8) + static_cast<char>(port & 0xff);
  // Five bytes are the fixed four plus the first byte of the address, which is just enough to work
  // out how long the rest is for every address type.
  if (auto failed = co_await exchange(stream, request, answer, 5)) co_return failed;
  if (answer[1] != 0x00) {
    co_return fmt::format("proxy refused the tunnel to {} (SOCKS5 reply {})", authority(host, port),
                          static_cast<int>(static_cast<unsigned char>(answer[1])));
  }
  // The bound address: 4 or 16 bytes, or a name whose length came in the fifth byte; then a port.
  const auto type = static_cast<unsigned char>(answer[3]);
  // Counts what is still unread: one address byte has already come, and two port bytes follow.
  // IPv4 leaves 4 - 1 + 2 = 5, IPv6 leaves 17. For a name the byte already read was its length, so
  // a 9-character name leaves 9 + 2 = 11. The bound address is not used, but left unread it would
  // be taken for the destination's first bytes.
  std::size_t rest = 0;
  if (type == 0x01)
    rest = 4 - 1 + 2;
  else if (type == 0x04)
    rest = 16 - 1 + 2;
  else if (type == 0x03)
    rest = static_cast<unsigned char>(answer[4]) + 2;
  else
    co_return std::string("proxy sent an unreadable SOCKS5 reply");
  co_return co_await read_more(stream, answer, rest);
}

}  // namespace

// Has three outcomes: an error text, an empty optional for a direct connection, or the route. The
// settings are checked before the bypass, so invalid ones are reported even for a host that would
// not use the proxy.
std::expected<std::optional<ProxyRoute>, std::string> proxy_route(const http::ProxyConfig& proxy,
                                                                  std::string_view target_host) {
  auto plan = http::plan_proxy(proxy);
  if (!plan) return std::unexpected("invalid proxy settings: " + plan.error());
  if (!*plan || bypasses_proxy(target_host)) return std::optional<ProxyRoute>();
  // The parsed URL is a view into the plan's string, and so is `scheme` below, so `plan` must stay
  // alive and unchanged until the route is filled.
  const auto url = boost::urls::parse_absolute_uri((*plan)->url);
  if (!url) return std::unexpected("invalid proxy settings: " + (*plan)->url);
  ProxyRoute route;
  const std::string_view scheme = url->scheme();
  if (scheme == "http") {
    route.kind = ProxyRoute::Kind::kHttpConnect;
  } else if (scheme == "socks5") {
    route.kind = ProxyRoute::Kind::kSocks5;
  } else if (scheme == "socks5h") {
    route.kind = ProxyRoute::Kind::kSocks5Names;
  } else {
    return std::unexpected(
        fmt::format("a {} proxy cannot carry websocket connections; use http or socks5", scheme));
  }
  // host() keeps the brackets of an IPv6 address, as in "[::1]". Connecting needs the bare "::1",
  // so that case takes the parsed address instead.
  route.host = url->host_type() == boost::urls::host_type::ipv6
                   ? url->host_ipv6_address().to_string()
                   : std::string(url->host());
  route.port = url->port_number();
  // Both handshakes dereference the password as soon as a login is set, so the two must be present
  // together.
  route.login = (*plan)->login;
  route.password = (*plan)->password;
  return route;
}

// The stream must already be connected to the proxy, and `host` and `port` name the destination
// behind it. `stream` and `route` are held by reference and must outlive the awaited call. After
// an error the stream may be halfway through a handshake, so it cannot be used for another try.
asio::awaitable<std::optional<std::string>> open_tunnel(beast::tcp_stream& stream,
                                                        const ProxyRoute& route, std::string host,
                                                        std::uint16_t port) {
  if (route.kind == ProxyRoute::Kind::kHttpConnect) {
    co_return co_await http_connect(stream, route, host, port);
  }
  co_return co_await socks5_connect(stream, route, host, port);
}

}  // namespace fernwick::net::websocket
