/*
 * Talks to a Discord client over a local socket: connect() opens it and completes the handshake,
 * and the returned object then carries commands and answers as frames. Outgoing data passes
 * through send(), which wraps JSON in a frame; incoming data passes through read_frame(), which
 * handles control frames itself and hands back only command frames. In the methods returning an
 * optional string, an empty optional means success and a text is the error. JSON exceptions are
 * caught here and become such texts.
 */
#include "telemetry/presence/discord_ipc.h"

#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::telemetry::presence {
namespace fs = std::filesystem;
namespace {

// A variable that is set but empty counts as unset, so the next one is tried.
fs::path ipc_folder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// A random version-4 UUID text: each command's nonce.
std::string random_nonce() {
  // One generator per thread, seeded on its first use, so concurrent callers need no lock.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 15);
  std::string text = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
  for (char& c : text) {
    if (c == 'x') c = "0123456789abcdef"[digit(generator)];
    // The variant digit must be 8, 9, a or b. Masking maps 0 to 15 evenly onto the four choices:
    // 13 & 3 is 1, which gives '9'.
    if (c == 'y') c = "89ab"[digit(generator) & 3];
  }
  return text;
}

// An absent or non-string field reads as empty text, so callers can compare without checking
// first.
std::string text_of(const serde::Value* value) {
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

// Discord's error answers carry {"code":..., "message":...} under data.
std::optional<std::string> error_of(const serde::Value& answer) {
  if (text_of(answer.find("evt")) != "ERROR") return std::nullopt;
  const serde::Value* data = answer.find("data");
  const std::string message = data ? text_of(data->find("message")) : std::string();
  // An ERROR without a usable message still needs a text, since nullopt would mean success.
  return message.empty() ? std::string("Discord answered an error") : message;
}

}  // namespace

// Lower numbers come first, and connect() tries the paths in this order.
std::vector<fs::path> discord_ipc_paths() {
  const fs::path folder = ipc_folder();
  std::vector<fs::path> paths;
  for (int n = 0; n <= 9; ++n) paths.push_back(folder / fmt::format("discord-ipc-{}", n));
  return paths;
}

DiscordIpc::DiscordIpc(platform::LocalSocket socket, std::chrono::milliseconds io_limit)
    : socket_(std::move(socket)), io_limit_(io_limit) {}

std::expected<DiscordIpc, std::string> DiscordIpc::connect(const std::string& application_id,
                                                           const std::vector<fs::path>& paths,
                                                           std::chrono::milliseconds io_limit) {
  std::optional<platform::LocalSocket> socket;
  // The search ends at the first socket that accepts; if the handshake then fails on it, later
  // paths are not tried.
  for (const auto& path : paths) {
    auto attempt = platform::LocalSocket::connect(path);
    if (attempt) {
      socket = std::move(*attempt);
      break;
    }
  }
  if (!socket) return std::unexpected("no Discord client is listening");
  DiscordIpc ipc(std::move(*socket), io_limit);
  if (auto failed = ipc.send(Opcode::kHandshake, serde::to_json(Handshake{1, application_id}))) {
    return std::unexpected(*failed);
  }
  auto ready = ipc.read_frame();
  if (!ready) return std::unexpected(ready.error());
  try {
    const auto answer = serde::parse_value(ready->payload);
    if (auto refused = error_of(answer)) return std::unexpected(*refused);
    // An answer that is no error must still be the READY event before the connection is handed
    // out.
    if (text_of(answer.find("cmd")) != "DISPATCH" || text_of(answer.find("evt")) != "READY") {
      return std::unexpected("Discord did not answer the handshake with READY");
    }
  } catch (const std::exception& unreadable) {
    return std::unexpected(fmt::format("unreadable answer: {}", unreadable.what()));
  }
  return ipc;
}

std::optional<std::string> DiscordIpc::send(Opcode opcode, const std::string& payload) {
  return socket_.write_all(encode_frame(opcode, payload), io_limit_);
}

// The next command answer; pings are answered on the way, a close ends the connection.
std::expected<IpcFrame, std::string> DiscordIpc::read_frame() {
  for (;;) {
    auto header_bytes = socket_.read_exact(kFrameHeaderSize, io_limit_);
    if (!header_bytes) return std::unexpected(header_bytes.error());
    auto header = decode_header(*header_bytes);
    if (!header) return std::unexpected(header.error());
    // decode_header has already capped the length at kMaxPayload, so a bad header cannot cause a
    // huge read.
    auto payload = socket_.read_exact(header->second, io_limit_);
    if (!payload) return std::unexpected(payload.error());
    switch (header->first) {
      case Opcode::kFrame: return IpcFrame{Opcode::kFrame, std::move(*payload)};
      case Opcode::kPing:
        // The pong returns the ping's own payload, then the loop goes on to the next frame.
        if (auto failed = send(Opcode::kPong, *payload)) return std::unexpected(*failed);
        continue;
      case Opcode::kClose: socket_.close(); return std::unexpected("Discord closed the connection");
      case Opcode::kHandshake:
      case Opcode::kPong: continue;
    }
  }
}

// Success means only that the command was written; Discord's verdict comes through
// read_response().
std::optional<std::string> DiscordIpc::set_activity(std::int64_t pid,
                                                    const std::optional<Activity>& activity) {
  SetActivityCommand command;
  command.args = {pid, activity};
  command.nonce = random_nonce();
  return send(Opcode::kFrame, serde::to_json(command));
}

std::optional<std::string> DiscordIpc::read_response() {
  auto frame = read_frame();
  if (!frame) return frame.error();
  try {
    return error_of(serde::parse_value(frame->payload));
  } catch (const std::exception& unreadable) {
    return fmt::format("unreadable answer: {}", unreadable.what());
  }
}

// The socket is closed even when the goodbye could not be sent, and that send error is still
// returned.
std::optional<std::string> DiscordIpc::close() {
  auto failed = send(Opcode::kClose, "{}");
  socket_.close();
  return failed;
}

void DiscordIpc::drop() { socket_.close(); }

}  // namespace fernwick::telemetry::presence
