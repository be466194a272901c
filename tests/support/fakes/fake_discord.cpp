/*
 * Plays the desktop Discord client's end of its local socket, with blocking I/O on plain threads.
 * One thread accepts connections and starts a session thread for each, which reads length-prefixed
 * frames, records them and writes the replies. Tests set switches and read results from their own
 * thread, so one mutex guards the records, the switches and the set of open sockets; it is not
 * held during socket reads and writes. The switches are read anew for each frame, so a change
 * applies from the next frame recorded.
 */
#include "support/fakes/fake_discord.h"

#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

namespace fernwick::test {
namespace asio = boost::asio;
using local = asio::local::stream_protocol;

namespace {

constexpr std::string_view kReady =
    R"({"cmd":"DISPATCH","data":{"v":1,"config":{"cdn_host":"cdn.discordapp.com",)"
    R"("api_endpoint":"//discord.com/api","environment":"production"},"user":{"id":)"
    R"("1045800378228281345","username":"fake","discriminator":"0","global_name":"Fake",)"
    R"("avatar":null,"avatar_decoration_data":null,"bot":false,"flags":0,"premium_type":0}},)"
    R"("evt":"READY","nonce":null})";

// Builds a frame as two little-endian 32-bit words, the opcode and the payload's length in bytes,
// then the payload. Opcode 1 with "{}" gives 01 00 00 00 02 00 00 00 and the two characters.
std::string frame(std::uint32_t opcode, std::string_view payload) {
  std::string out;
  for (std::uint32_t value : {opcode, static_cast<std::uint32_t>(payload.size())}) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
  }
  return out + std::string(payload);
}

std::uint32_t u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, so 2c 01 00 00 gives 0x12c, or 300. The cast keeps bytes from
  // 0x80 up from being sign-extended into the higher bits.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

struct FakeDiscord::Impl {
  std::filesystem::path path;
  asio::io_context io;
  local::acceptor acceptor{io};
  std::thread accept_thread;

  mutable std::mutex mutex;
  std::vector<DiscordFrame> frames;
  // Sockets of running sessions. The pointers stay valid because serve() removes its own, under
  // the mutex, before the socket is destroyed.
  std::set<local::socket*> live;
  std::list<std::thread> sessions;
  std::size_t connections = 0;
  bool stopping = false;
  bool hanging = false;
  bool cut_after_ready = false;
  bool errors = false;
  std::optional<std::string> ping_payload;

  void accept_loop() {
    for (;;) {
      local::socket socket(io);
      boost::system::error_code error;
      acceptor.accept(socket, error);
      std::lock_guard lock(mutex);
      if (error || stopping) return;
      const std::size_t number = ++connections;
      sessions.emplace_back(
          [this, number, s = std::make_shared<local::socket>(std::move(socket))]() mutable {
            serve(*s, number);
          });
    }
  }

  void serve(local::socket& socket, std::size_t number) {
    {
      std::lock_guard lock(mutex);
      // A session that registers after the destructor's cut_all() would be missed by it and could
      // block in a read for good, so it gives up here.
      if (stopping) return;
      live.insert(&socket);
    }
    converse(socket, number);
    std::lock_guard lock(mutex);
    live.erase(&socket);
  }

  bool send(local::socket& socket, std::uint32_t opcode, std::string_view payload) {
    boost::system::error_code error;
    asio::write(socket, asio::buffer(frame(opcode, payload)), error);
    return !error;
  }

  std::string answer_to(const std::string& payload) {
    nlohmann::json command = nlohmann::json::parse(payload, nullptr, false);
    nlohmann::json answer;
    answer["cmd"] = command.value("cmd", "");
    answer["nonce"] = command.contains("nonce") ? command["nonce"] : nlohmann::json();
    if (errors) {
      answer["evt"] = "ERROR";
      answer["data"] = {{"code", 4000}, {"message", "Fake error"}};
    } else {
      answer["evt"] = nullptr;
      answer["data"] = command.contains("args") && command["args"].contains("activity")
                           ? command["args"]["activity"]
                           : nlohmann::json();
    }
    return answer.dump();
  }

  void converse(local::socket& socket, std::size_t number) {
    for (;;) {
      std::string header(8, '\0');
      boost::system::error_code error;
      asio::read(socket, asio::buffer(header), error);
      if (error) return;
      std::string payload(u32(header, 4), '\0');
      asio::read(socket, asio::buffer(payload), error);
      if (error) return;
      const std::uint32_t opcode = u32(header, 0);
      bool hang = false;
      bool cut = false;
      std::optional<std::string> ping;
      {
        std::lock_guard lock(mutex);
        frames.push_back({number, opcode, payload});
        hang = hanging;
        cut = cut_after_ready;
        ping = ping_payload;
      }
      // Skips the reply but keeps reading, so a hung connection still records frames and notices
      // when the client goes or cut_connections() shuts it down.
      if (hang) continue;
      if (opcode == 0) {
        if (!send(socket, 1, kReady)) return;
        // The ping comes before the cut: with both set, the client gets READY, the ping, then the
        // end of the connection.
        if (ping && !send(socket, 3, *ping)) return;
        if (cut) return;
      } else if (opcode == 1) {
        if (!send(socket, 1, answer_to(payload))) return;
      } else if (opcode == 2) {
        return;
      } else if (opcode == 3) {
        if (!send(socket, 4, payload)) return;
      }
    }
  }

  // The caller holds the mutex. A shutdown, unlike a close, makes a blocked read return while the
  // session thread still owns the socket.
  void cut_all() {
    for (auto* socket : live) {
      boost::system::error_code ignored;
      socket->shutdown(local::socket::shutdown_both, ignored);
    }
  }
};

FakeDiscord::FakeDiscord(const std::filesystem::path& folder, int index)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = folder / ("discord-ipc-" + std::to_string(index));
  // Binding fails when a socket file is already at this path.
  std::filesystem::remove(impl_->path);
  local::endpoint endpoint(impl_->path.string());
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->accept_thread = std::thread([this] { impl_->accept_loop(); });
}

FakeDiscord::~FakeDiscord() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->cut_all();
  }
  {
    // The accept thread sits in a blocking accept. Connecting to our own socket makes it return
    // and see `stopping`, which must be set by then.
    boost::system::error_code ignored;
    local::socket waker(impl_->io);
    waker.connect(local::endpoint(impl_->path.string()), ignored);
  }
  impl_->accept_thread.join();
  std::list<std::thread> sessions;
  {
    std::lock_guard lock(impl_->mutex);
    sessions.swap(impl_->sessions);
  }
  // Joined without the mutex, because each session needs it to leave serve(). The accept thread
  // has ended, so no session can be added any more.
  for (auto& session : sessions) session.join();
  std::error_code ignored;
  std::filesystem::remove(impl_->path, ignored);
}

void FakeDiscord::hang() {
  std::lock_guard lock(impl_->mutex);
  impl_->hanging = true;
}

void FakeDiscord::cut_connections() {
  std::lock_guard lock(impl_->mutex);
  impl_->cut_all();
}

void FakeDiscord::cut_after_ready() {
  std::lock_guard lock(impl_->mutex);
  impl_->cut_after_ready = true;
}

void FakeDiscord::answer_errors() {
  std::lock_guard lock(impl_->mutex);
  impl_->errors = true;
}

void FakeDiscord::ping_after_ready(std::string payload) {
  std::lock_guard lock(impl_->mutex);
  impl_->ping_payload = std::move(payload);
}

std::vector<DiscordFrame> FakeDiscord::frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames;
}

std::size_t FakeDiscord::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

const std::filesystem::path& FakeDiscord::path() const { return impl_->path; }

}  // namespace fernwick::test
