/*
 * Runs a real websocket server on a port the system picks, so that tests can script the server's
 * side of a connection. One thread accepts connections and gives each its own thread, which does
 * the TLS handshake if a certificate is set, reads and records the upgrade request, then refuses
 * it or hands a peer object to the current script. The calls block; the io_context is never run.
 * One mutex guards the script, the records, the counters and the live sockets, which the
 * destructor shuts down to wake blocked sessions before joining them.
 */
#include "support/fake_websocket_server.h"

#include <atomic>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include <openssl/ssl.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace fernwick::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

std::optional<std::string> UpgradeRecord::header(std::string_view name) const {
  auto found = find_header(headers, name);
  if (!found) return std::nullopt;
  return std::string(*found);
}

namespace {

template <class Stream>
class Peer final : public FakeWebSocketPeer {
 public:
  Peer(ws::stream<Stream>& stream, UpgradeRecord upgrade)
      : stream_(stream), upgrade_(std::move(upgrade)) {
    // Beast calls this from within a read on the stream, so pongs are counted only while the
    // script is in read() or close(). It captures this, so the peer must stay at one address while
    // the stream is in use.
    stream_.control_callback([this](ws::frame_type kind, beast::string_view) {
      if (kind == ws::frame_type::pong) ++pongs_;
    });
  }
  const UpgradeRecord& upgrade() const override { return upgrade_; }
  void send_text(std::string_view text) override { write(true, text); }
  void send_binary(std::string_view bytes) override { write(false, bytes); }
  void ping(std::string_view payload) override {
    boost::system::error_code ignored;
    // A websocket control frame holds at most 125 payload bytes, so a longer payload is cut: of
    // 200 bytes the first 125 go out.
    stream_.ping(ws::ping_data(payload.data(), std::min<std::size_t>(payload.size(), 125)),
                 ignored);
  }
  void close(std::uint16_t code, std::string_view reason) override {
    boost::system::error_code error;
    stream_.close(ws::close_reason(static_cast<ws::close_code>(code), reason), error);
    // The client's close frame ends the exchange; read until it arrives.
    beast::flat_buffer buffer;
    while (!error) stream_.read(buffer, error);
  }
  void drop() override {
    boost::system::error_code ignored;
    // Works on the TCP socket below any TLS layer, so no TLS shutdown is sent either.
    beast::get_lowest_layer(stream_).shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close(ignored);
  }
  std::optional<std::string> read() override {
    beast::flat_buffer buffer;
    boost::system::error_code error;
    stream_.read(buffer, error);
    // Beast reports closed once the close handshake is done, and the client's code is kept then.
    // Any other error, such as a cut connection, also ends in nullopt but leaves the code unset.
    if (error == ws::error::closed) close_code_ = static_cast<std::uint16_t>(stream_.reason().code);
    if (error) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
  }
  std::optional<std::uint16_t> client_close_code() const override { return close_code_; }
  std::size_t pongs() const override { return pongs_; }

 private:
  void write(bool text, std::string_view data) {
    // A failed send is dropped here; the script learns of a broken connection from its next
    // read().
    boost::system::error_code ignored;
    stream_.text(text);
    stream_.write(asio::buffer(data.data(), data.size()), ignored);
  }
  ws::stream<Stream>& stream_;
  UpgradeRecord upgrade_;
  std::optional<std::uint16_t> close_code_;
  std::atomic<std::size_t> pongs_{0};
};

}  // namespace

struct FakeWebSocketServer::Impl {
  FakeWebSocketOptions options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<asio::ssl::context> tls;
  std::thread accept_thread;

  mutable std::mutex mutex;
  Script script = [](FakeWebSocketPeer& peer) {
    while (peer.read()) {
    }
  };
  std::vector<UpgradeRecord> upgrades;
  std::set<tcp::socket*> live;  // sockets of running sessions, shut down at the end
  std::list<std::thread> sessions;
  std::size_t connections = 0;
  std::size_t finished = 0;
  bool stopping = false;

  void accept_loop() {
    for (;;) {
      auto socket = std::make_shared<tcp::socket>(io);
      boost::system::error_code error;
      acceptor.accept(*socket, error);
      std::lock_guard lock(mutex);
      // The flag is checked before counting, so the connection the destructor makes to wake
      // accept() starts no session and is not in connections.
      if (error || stopping) return;
      ++connections;
      sessions.emplace_back([this, socket] {
        serve(std::move(*socket));
        std::lock_guard done(mutex);
        // Reached whenever serve() returns, so a failed handshake or a refused upgrade counts as
        // well as a finished script.
        ++finished;
      });
    }
  }

  // Reads the upgrade request; answers the refusal when one is scripted.
  template <class Stream>
  std::optional<http::request<http::string_body>> read_upgrade(Stream& stream,
                                                               const std::string& server_name) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    boost::system::error_code error;
    http::read(stream, buffer, request, error);
    if (error) return std::nullopt;
    UpgradeRecord record;
    record.target = std::string(request.target());
    for (const auto& field : request) {
      record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    record.server_name = server_name;
    record.received_at = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex);
      // Recorded before the delay and the refusal below, so a test can see a request that is still
      // waiting for its answer.
      upgrades.push_back(record);
    }
    if (options.answer_after.count() > 0) std::this_thread::sleep_for(options.answer_after);
    if (options.refuse_status) {
      http::response<http::string_body> refusal(static_cast<http::status>(*options.refuse_status),
                                                11);
      refusal.body() = "no websocket here";
      refusal.prepare_payload();
      http::write(stream, refusal, error);
      return std::nullopt;
    }
    return request;
  }

  // Keeps a session's socket listed while it runs, so that the server's end can wake it.
  struct LiveSocket {
    Impl& impl;
    tcp::socket* socket;
    // Checking the flag and listing the socket under one lock leaves no gap: the destructor either
    // finds the socket in live or has already set stopping, and then the socket is shut here. Its
    // next read fails in both cases.
    LiveSocket(Impl& owner, tcp::socket& s) : impl(owner), socket(&s) {
      std::lock_guard lock(impl.mutex);
      if (impl.stopping) shut(s);
      impl.live.insert(socket);
    }
    ~LiveSocket() {
      std::lock_guard lock(impl.mutex);
      impl.live.erase(socket);
    }
    static void shut(tcp::socket& s) {
      boost::system::error_code ignored;
      s.shutdown(tcp::socket::shutdown_both, ignored);
    }
  };

  template <class Stream>
  void run_websocket(Stream&& next, const std::string& server_name) {
    ws::stream<std::remove_cvref_t<Stream>> stream(std::move(next));
    // Declared after stream, so it is destroyed first and the pointer leaves live before the
    // socket goes away.
    LiveSocket listed(*this, beast::get_lowest_layer(stream));
    auto request = read_upgrade(stream.next_layer(), server_name);
    if (!request) return;
    boost::system::error_code error;
    // read_upgrade has already consumed the request, so accept() gets it passed in instead of
    // reading it from the socket.
    stream.accept(*request, error);
    if (error) return;
    UpgradeRecord record;
    {
      std::lock_guard lock(mutex);
      record = upgrades.back();
    }
    Peer peer(stream, record);
    Script run;
    {
      std::lock_guard lock(mutex);
      // Copied under the lock and run outside it: a script may block for long, and holding the
      // mutex would stall the counters and the shutdown.
      run = script;
    }
    run(peer);
  }

  void serve(tcp::socket socket) {
    if (!tls) {
      run_websocket(std::move(socket), "");
      return;
    }
    asio::ssl::stream<tcp::socket> secure(std::move(socket), *tls);
    boost::system::error_code error;
    {
      // Listed only for the handshake, which can block on a silent client. The scope must end
      // before secure is moved away, since the pointer refers to the socket inside it;
      // run_websocket lists the socket at its new place.
      LiveSocket listed(*this, secure.next_layer());
      secure.handshake(asio::ssl::stream_base::server, error);
    }
    if (error) return;
    // Null when the client sent no SNI name; the record then holds an empty string.
    const char* name = SSL_get_servername(secure.native_handle(), TLSEXT_NAMETYPE_host_name);
    run_websocket(std::move(secure), name ? name : "");
  }
};

FakeWebSocketServer::FakeWebSocketServer(FakeWebSocketOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (impl_->options.tls) {
    impl_->tls.emplace(asio::ssl::context::tls_server);
    const auto& cert = *impl_->options.tls;
    impl_->tls->use_certificate_chain(asio::buffer(cert.certificate_pem));
    impl_->tls->use_private_key(asio::buffer(cert.key_pem), asio::ssl::context::pem);
  }
  // Port 0 lets the system choose a free port, which port() reads back from the acceptor. The
  // socket listens before the thread starts, so clients can connect as soon as the constructor
  // returns.
  tcp::endpoint endpoint(asio::ip::make_address(impl_->options.address), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->accept_thread = std::thread([this] { impl_->accept_loop(); });
}

FakeWebSocketServer::~FakeWebSocketServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    boost::system::error_code ignored;
    impl_->acceptor.cancel(ignored);
    // Shutting the sockets down wakes every script blocked in a read.
    for (auto* socket : impl_->live) Impl::LiveSocket::shut(*socket);
  }
  // A blocking accept() does not see cancel(); a connection of our own wakes it.
  {
    boost::system::error_code ignored;
    tcp::socket waker(impl_->io);
    waker.connect(impl_->acceptor.local_endpoint(ignored), ignored);
  }
  // Joined first, because the accept loop is what adds to sessions; after this the list can no
  // longer grow.
  impl_->accept_thread.join();
  std::list<std::thread> sessions;
  {
    std::lock_guard lock(impl_->mutex);
    // Moved out so that the joins happen without the mutex. Each session takes it to leave live
    // and to raise finished, so joining under the lock would deadlock.
    sessions.swap(impl_->sessions);
  }
  for (auto& session : sessions) session.join();
}

void FakeWebSocketServer::on_connection(Script script) {
  std::lock_guard lock(impl_->mutex);
  impl_->script = std::move(script);
}

std::string FakeWebSocketServer::url(std::string_view path) const {
  const std::string scheme = impl_->options.tls ? "wss" : "ws";
  return scheme + "://" + impl_->options.address + ":" + std::to_string(port()) + std::string(path);
}

std::uint16_t FakeWebSocketServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::vector<UpgradeRecord> FakeWebSocketServer::upgrades() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

std::size_t FakeWebSocketServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

std::size_t FakeWebSocketServer::finished_sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->finished;
}

}  // namespace fernwick::test
