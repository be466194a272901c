/*
 * Acts as a forward proxy, a CONNECT tunnel and a SOCKS5 proxy on one port, and records what
 * clients ask for. A session reads some bytes and the first of them decides the protocol; the
 * buffer is then handed on, since nothing in it has been consumed. Both protocols check optional
 * credentials and reach the target through connect_to, and tunnels end in splice. The coroutines
 * share one io_context thread, so the mutex is there for the records and credentials that the test
 * thread also uses.
 */
#include "support/fake_proxy.h"

#include <array>
#include <charconv>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "support/no_throw.h"

namespace fernwick::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

struct HostPort {
  std::string host;
  std::string port;
};

// "host:port" or "[v6]:port"; the port defaults to `fallback`.
HostPort split_authority(std::string_view authority, std::string_view fallback) {
  std::string_view host = authority;
  std::string_view port = fallback;
  // Brackets are handled first because an IPv6 address has colons of its own: "[::1]:8443" gives
  // "::1" and "8443", while "[::1]" keeps the fallback port. Otherwise the last colon splits, so
  // "localhost:80" gives "localhost" and "80".
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':')
      port = authority.substr(close + 2);
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  return {std::string(host), std::string(port)};
}

// Only loopback peers are reached, as on a machine without a network: an address is connected
// to as it stands and "localhost" looked up; any other name is refused at once rather than
// looked up, which could hold every later request behind the resolver's one thread.
asio::awaitable<std::optional<tcp::socket>> connect_to(const HostPort& where) {
  auto executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(where.host, ec);
  std::uint16_t port = 0;
  const char* port_end = where.port.data() + where.port.size();
  // Text left over after the number refuses the target, as in "80x".
  if (!ec && std::from_chars(where.port.data(), port_end, port).ptr != port_end)
    co_return std::nullopt;
  if (!ec) {
    const tcp::endpoint peer(address, port);
    auto [connect_ec] = co_await socket.async_connect(peer, kNoThrow);
    if (connect_ec) co_return std::nullopt;
  } else if (where.host == "localhost") {
    tcp::resolver resolver(executor);
    auto [resolve_ec, endpoints] =
        co_await resolver.async_resolve(where.host, where.port, kNoThrow);
    if (resolve_ec) co_return std::nullopt;
    auto [connect_ec, endpoint] = co_await asio::async_connect(socket, endpoints, kNoThrow);
    if (connect_ec) co_return std::nullopt;
  } else {
    co_return std::nullopt;
  }
  socket.set_option(tcp::no_delay(true), ec);
  co_return std::move(socket);
}

// Copies one direction until reading or writing fails; the end of the stream also arrives as an
// error code. Both sockets must outlive this coroutine, which holds because splice awaits the two
// pumps.
asio::awaitable<void> pump(tcp::socket& from, tcp::socket& to) {
  std::array<char, 16384> data{};
  for (;;) {
    auto [ec, n] = co_await from.async_read_some(asio::buffer(data), kNoThrow);
    if (ec) break;
    auto [write_ec, written] = co_await asio::async_write(to, asio::buffer(data, n), kNoThrow);
    if (write_ec) break;
  }
  beast::error_code ignored;
  // Closes just the sending half, which passes the end of the stream on while the other pump can
  // still carry the reply.
  to.shutdown(tcp::socket::shutdown_send, ignored);
}

// Relays both directions until both sides have finished; `pending` are bytes the client sent
// before the tunnel stood.
asio::awaitable<void> splice(tcp::socket& client, tcp::socket& upstream,
                             beast::flat_buffer& pending) {
  // These bytes came in together with the CONNECT request or the SOCKS5 handshake. They go first,
  // or the upstream would miss the start of the client's stream.
  if (pending.size() > 0) {
    auto [ec, n] = co_await asio::async_write(upstream, pending.data(), kNoThrow);
    if (ec) co_return;
    pending.consume(n);
  }
  // The && operator waits for both pumps. A network error ends a pump without an exception, so one
  // side finishing does not cancel the other.
  co_await (pump(client, upstream) && pump(upstream, client));
}

}  // namespace

struct FakeProxy::Impl {
  std::string address;
  mutable std::mutex mutex;
  std::vector<ProxyRecord> records;
  std::optional<std::pair<std::string, std::string>> required;

  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::uint16_t port = 0;

  explicit Impl(std::string addr) : address(std::move(addr)) {
    // Port 0 lets the system choose. The real number is read back before the thread starts and
    // does not change after that, so port() takes no lock.
    tcp::endpoint endpoint(asio::ip::make_address(address), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    asio::co_spawn(io, accept_loop(), asio::detached);
    thread = std::thread([this] { io.run(); });
  }

  ~Impl() {
    // Open tunnels are abandoned, not drained. Coroutines that are still suspended are destroyed
    // with io, after the thread has been joined.
    io.stop();
    thread.join();
  }

  void add(ProxyRecord record) {
    std::lock_guard lock(mutex);
    records.push_back(std::move(record));
  }

  // With no credentials required, anything passes, even a missing login. Once they are required, a
  // missing value compares unequal to a string, so accepts(nullopt, nullopt) is false; socks5()
  // uses that to ask whether a login is needed.
  [[nodiscard]] bool accepts(const std::optional<std::string>& user,
                             const std::optional<std::string>& password) const {
    std::lock_guard lock(mutex);
    return !required || (user == required->first && password == required->second);
  }

  [[nodiscard]] bool accepts_header(const std::optional<std::string>& value) const {
    std::lock_guard lock(mutex);
    return !required || value == basic_credentials(required->first, required->second);
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(kNoThrow);
      if (ec == asio::error::operation_aborted) co_return;
      if (ec) continue;
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      asio::co_spawn(io, session(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> session(tcp::socket client) {
    beast::flat_buffer buffer;
    auto [ec, n] = co_await client.async_read_some(buffer.prepare(4096), kNoThrow);
    if (ec) co_return;
    buffer.commit(n);
    // A SOCKS5 client opens with the version byte 5, while an HTTP method starts with a letter. A
    // read without an error brings at least one byte, so index 0 exists. The byte is looked at but
    // not consumed, as both handlers parse the buffer from its start.
    if (static_cast<const unsigned char*>(buffer.data().data())[0] == 0x05) {
      co_await socks5(client, buffer);
    } else {
      co_await http_session(client, buffer);
    }
  }

  asio::awaitable<void> http_session(tcp::socket& client, beast::flat_buffer& buffer);
  asio::awaitable<bool> forward(tcp::socket& client, http::request<http::string_body> request);
  asio::awaitable<void> socks5(tcp::socket& client, beast::flat_buffer& buffer);
  asio::awaitable<bool> socks5_login(tcp::socket& client, beast::flat_buffer& buffer,
                                     ProxyRecord& record);
};

asio::awaitable<void> FakeProxy::Impl::http_session(tcp::socket& client,
                                                    beast::flat_buffer& buffer) {
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(64u << 20);
    auto [ec, n] = co_await http::async_read(client, buffer, parser, kNoThrow);
    if (ec) co_return;
    auto request = parser.release();
    ProxyRecord record;
    bool connect = request.method() == http::verb::connect;
    record.kind = connect ? ProxyRecord::Kind::Connect : ProxyRecord::Kind::Forward;
    record.method = std::string(request.method_string());
    record.target = std::string(request.target());
    for (const auto& field : request) {
      record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    record.authorization = find_header(record.headers, "Proxy-Authorization");
    // Recorded before the credentials are checked, so an attempt that gets 407 counts as well.
    add(record);
    if (!accepts_header(record.authorization)) {
      http::response<http::string_body> denied(http::status::proxy_authentication_required, 11);
      denied.set(http::field::proxy_authenticate, "Basic realm=\"fake\"");
      denied.body() = "proxy credentials required";
      denied.prepare_payload();
      denied.keep_alive(request.keep_alive());
      auto [write_ec, written] = co_await http::async_write(client, denied, kNoThrow);
      if (write_ec || !request.keep_alive()) co_return;
      // The connection stays open after a 407, so the client can repeat the request on it with
      // credentials.
      continue;
    }
    if (connect) {
      auto upstream = co_await connect_to(split_authority(record.target, "443"));
      // Written as raw text, since a 200 to CONNECT has neither body nor length; the tunnel's
      // bytes follow the blank line directly.
      std::string_view answer = upstream ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                         : "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
      auto [write_ec, written] = co_await asio::async_write(client, asio::buffer(answer), kNoThrow);
      if (write_ec || !upstream) co_return;
      co_await splice(client, *upstream, buffer);
      co_return;
    }
    if (!co_await forward(client, std::move(request))) co_return;
  }
}

// Sends one request to its origin over a new connection and relays the whole response. The result
// tells http_session whether the client connection can take another request.
asio::awaitable<bool> FakeProxy::Impl::forward(tcp::socket& client,
                                               http::request<http::string_body> request) {
  std::string_view target = request.target();
  bool keep_alive = request.keep_alive();
  if (!target.starts_with("http://")) co_return false;
  target.remove_prefix(7);
  auto slash = target.find('/');
  auto authority = target.substr(0, slash);
  std::string path = slash == std::string_view::npos ? "/" : std::string(target.substr(slash));
  auto upstream = co_await connect_to(split_authority(authority, "80"));
  if (!upstream) {
    http::response<http::string_body> failed(http::status::bad_gateway, 11);
    failed.prepare_payload();
    failed.keep_alive(keep_alive);
    co_await http::async_write(client, failed, kNoThrow);
    co_return keep_alive;
  }
  request.target(path);
  request.erase(http::field::proxy_authorization);
  request.erase("Proxy-Connection");
  // The upstream connection serves this one exchange; the client's own keep-alive wish is put on
  // the response below.
  request.keep_alive(false);
  auto [ec, n] = co_await http::async_write(*upstream, request, kNoThrow);
  if (ec) co_return false;
  beast::flat_buffer upstream_buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(1u << 30);
  // A HEAD response may state a Content-Length without sending a body; without skip the parser
  // would wait for those bytes.
  if (request.method() == http::verb::head) parser.skip(true);
  auto [read_ec, read] = co_await http::async_read(*upstream, upstream_buffer, parser, kNoThrow);
  if (read_ec) co_return false;
  auto response = parser.release();
  response.keep_alive(keep_alive);
  if (request.method() == http::verb::head) {
    http::response_serializer<http::string_body> serializer(response);
    auto [head_ec, written] = co_await http::async_write_header(client, serializer, kNoThrow);
    co_return !head_ec && keep_alive;
  }
  auto [write_ec, written] = co_await http::async_write(client, response, kNoThrow);
  co_return !write_ec && keep_alive;
}

namespace {

// Reads exactly n bytes, taking what `buffer` already holds first.
asio::awaitable<std::optional<std::string>> take(tcp::socket& socket, beast::flat_buffer& buffer,
                                                 std::size_t n) {
  // A read may bring more than n bytes; the surplus stays in the buffer for the next take or for
  // splice. With n = 0, as for an empty user name, nothing is read and the result is an empty
  // string.
  while (buffer.size() < n) {
    auto [ec, got] = co_await socket.async_read_some(buffer.prepare(4096), kNoThrow);
    if (ec) co_return std::nullopt;
    buffer.commit(got);
  }
  std::string out(static_cast<const char*>(buffer.data().data()), n);
  buffer.consume(n);
  co_return out;
}

// Takes the bytes by value, so that they live in the coroutine frame until the write is complete.
asio::awaitable<bool> send(tcp::socket& socket, std::string bytes) {
  auto [ec, n] = co_await asio::async_write(socket, asio::buffer(bytes), kNoThrow);
  co_return !ec;
}

// The destination of a SOCKS5 request after its first three bytes, as "host:port".
asio::awaitable<std::optional<HostPort>> socks_destination(tcp::socket& socket,
                                                           beast::flat_buffer& buffer) {
  auto type = co_await take(socket, buffer, 1);
  if (!type) co_return std::nullopt;
  std::string host;
  // Type 1 is followed by 4 address bytes, type 4 by 16, and type 3 by a length byte and a name.
  // Other types end the session without a reply.
  if ((*type)[0] == 0x01 || (*type)[0] == 0x04) {
    bool v4 = (*type)[0] == 0x01;
    auto raw = co_await take(socket, buffer, v4 ? 4 : 16);
    if (!raw) co_return std::nullopt;
    if (v4) {
      asio::ip::address_v4::bytes_type bytes;
      std::copy(raw->begin(), raw->end(), bytes.begin());
      host = asio::ip::address_v4(bytes).to_string();
    } else {
      asio::ip::address_v6::bytes_type bytes;
      std::copy(raw->begin(), raw->end(), bytes.begin());
      host = asio::ip::address_v6(bytes).to_string();
    }
  } else if ((*type)[0] == 0x03) {
    auto length = co_await take(socket, buffer, 1);
    if (!length) co_return std::nullopt;
    // Goes through unsigned char because a plain char may be signed, and a length of 200 would
    // then turn into a huge std::size_t.
    auto name = co_await take(socket, buffer, static_cast<unsigned char>((*length)[0]));
    if (!name) co_return std::nullopt;
    host = *name;
  } else {
    co_return std::nullopt;
  }
  auto port = co_await take(socket, buffer, 2);
  if (!port) co_return std::nullopt;
  // High byte first: 0x01 and 0xBB give 1 * 256 + 187 = 443.
  unsigned value =
      static_cast<unsigned char>((*port)[0]) * 256u + static_cast<unsigned char>((*port)[1]);
  co_return HostPort{host, std::to_string(value)};
}

}  // namespace

asio::awaitable<void> FakeProxy::Impl::socks5(tcp::socket& client, beast::flat_buffer& buffer) {
  auto greeting = co_await take(client, buffer, 2);
  if (!greeting) co_return;
  auto methods = co_await take(client, buffer, static_cast<unsigned char>((*greeting)[1]));
  if (!methods) co_return;
  bool offers_login = methods->find('\x02') != std::string::npos;
  bool login_required = !accepts(std::nullopt, std::nullopt);
  if (login_required && !offers_login) {
    co_await send(client, std::string("\x05\xff", 2));
    co_return;
  }
  ProxyRecord record;
  record.kind = ProxyRecord::Kind::Socks5;
  record.method = "SOCKS5";
  // A login is taken whenever the client offers one, even when none is required, so that its user
  // and password get into the record.
  if (!co_await send(client, std::string("\x05", 1) + (offers_login ? '\x02' : '\x00'))) co_return;
  if (offers_login) {
    const bool logged_in = co_await socks5_login(client, buffer, record);
    if (!logged_in) co_return;
  }
  auto request = co_await take(client, buffer, 3);
  if (!request) co_return;
  auto destination = co_await socks_destination(client, buffer);
  if (!destination) co_return;
  record.target = destination->host + ":" + destination->port;
  // Recorded before connecting, so targets that cannot be reached are listed too.
  add(record);
  // GCC 12 miscompiles co_await inside a conditional expression: keep it a statement.
  std::optional<tcp::socket> upstream;
  if ((*request)[1] == 0x01) upstream = co_await connect_to(*destination);
  // The length is given because the text holds zero bytes and would otherwise end after its first
  // byte. Byte 1 is the result: 0 for a connected target, 5 when connecting failed, 7 when the
  // request's command byte was not 1.
  std::string reply("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
  if (!upstream) reply[1] = (*request)[1] == 0x01 ? '\x05' : '\x07';
  if (!co_await send(client, reply) || !upstream) co_return;
  co_await splice(client, *upstream, buffer);
}

// The user/password sub-negotiation: reads the login into `record` and answers it. False when the
// connection ends here, cut short or refused (a refused login is still recorded).
asio::awaitable<bool> FakeProxy::Impl::socks5_login(tcp::socket& client, beast::flat_buffer& buffer,
                                                    ProxyRecord& record) {
  auto head = co_await take(client, buffer, 2);
  if (!head) co_return false;
  auto user = co_await take(client, buffer, static_cast<unsigned char>((*head)[1]));
  if (!user) co_return false;
  auto password_length = co_await take(client, buffer, 1);
  if (!password_length) co_return false;
  auto password = co_await take(client, buffer, static_cast<unsigned char>((*password_length)[0]));
  if (!password) co_return false;
  record.user = *user;
  record.password = *password;
  const bool ok = accepts(record.user, record.password);
  // After an accepted login the caller adds the record once the target is known; the one added
  // here has no target yet.
  if (!co_await send(client, std::string("\x01", 1) + (ok ? '\x00' : '\x01')) || !ok) {
    add(record);
    co_return false;
  }
  co_return true;
}

FakeProxy::FakeProxy(std::string address) : impl_(std::make_unique<Impl>(std::move(address))) {}

FakeProxy::~FakeProxy() = default;

void FakeProxy::require_credentials(std::string user, std::string password) {
  std::lock_guard lock(impl_->mutex);
  impl_->required.emplace(std::move(user), std::move(password));
}

const std::string& FakeProxy::address() const { return impl_->address; }

std::uint16_t FakeProxy::port() const { return impl_->port; }

std::string FakeProxy::url(std::string_view scheme) const {
  return std::string(scheme) + "://" + impl_->address + ":" + std::to_string(impl_->port);
}

std::vector<ProxyRecord> FakeProxy::records() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records;
}

std::size_t FakeProxy::count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records.size();
}

std::string FakeProxy::basic_credentials(std::string_view user, std::string_view password) {
  std::string plain = std::string(user) + ":" + std::string(password);
  // Sized for the padded result, then cut to what encode() wrote: "a:b" gives "YTpi", so the
  // header value is "Basic YTpi".
  std::string encoded(beast::detail::base64::encoded_size(plain.size()), '\0');
  encoded.resize(beast::detail::base64::encode(encoded.data(), plain.data(), plain.size()));
  return "Basic " + encoded;
}

}  // namespace fernwick::test
