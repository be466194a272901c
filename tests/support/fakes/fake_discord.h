#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fernwick::test {

/// One frame the fake Discord received.
struct DiscordFrame {
  std::size_t connection = 0;  ///< 1 for the first connection, and so on
  std::uint32_t opcode = 0;    ///< 0 handshake, 1 frame, 2 close, 3 ping, 4 pong
  std::string payload;         ///< the JSON text
};

/// A local Discord client's IPC socket, `discord-ipc-N` in `folder`: it answers the handshake
/// with READY, every command with an answer carrying its nonce, pings with pongs, and records
/// every frame. Checked against an independent IPC client (tests/telemetry/presence).
class FakeDiscord {
 public:
  explicit FakeDiscord(const std::filesystem::path& folder, int index = 0);
  ~FakeDiscord();
  FakeDiscord(const FakeDiscord&) = delete;
  FakeDiscord& operator=(const FakeDiscord&) = delete;

  /// From now on nothing is answered: the client waits as on a hung Discord.
  void hang();
  /// Cuts every open connection (a hung one too).
  void cut_connections();
  /// Each connection is cut right after its READY.
  void cut_after_ready();
  /// Answers commands with an ERROR.
  void answer_errors();
  /// Sends a PING with this payload right after READY.
  void ping_after_ready(std::string payload);

  [[nodiscard]] std::vector<DiscordFrame> frames() const;
  [[nodiscard]] std::size_t connections() const;
  [[nodiscard]] const std::filesystem::path& path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fernwick::test
