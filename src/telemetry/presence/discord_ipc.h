#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_socket.h"
#include "telemetry/presence/activity.h"
#include "telemetry/presence/ipc_frame.h"

namespace fernwick::telemetry::presence {

/// The sockets a Discord client listens on: discord-ipc-0 to discord-ipc-9 in
/// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::vector<std::filesystem::path> discord_ipc_paths();

/// One connection to the local Discord client over its IPC socket. Every wait is bounded by
/// `io_limit`, so a hung client cannot hold the caller for long.
class DiscordIpc {
 public:
  /// Connects to the first socket of `paths` that accepts, sends the handshake for the
  /// application and waits for Discord's READY.
  static std::expected<DiscordIpc, std::string> connect(
      const std::string& application_id, const std::vector<std::filesystem::path>& paths,
      std::chrono::milliseconds io_limit);

  /// Sends SET_ACTIVITY with the activity, or without one (clearing the presence).
  std::optional<std::string> set_activity(std::int64_t pid,
                                          const std::optional<Activity>& activity);
  /// Reads Discord's answer to the last command (pings on the way are answered); fails on a
  /// closed connection or an ERROR answer.
  std::optional<std::string> read_response();
  /// Says goodbye and closes the socket.
  std::optional<std::string> close();
  /// Closes the socket without a word.
  void drop();

 private:
  DiscordIpc(platform::LocalSocket socket, std::chrono::milliseconds io_limit);
  std::optional<std::string> send(Opcode opcode, const std::string& payload);
  std::expected<IpcFrame, std::string> read_frame();

  platform::LocalSocket socket_;
  std::chrono::milliseconds io_limit_;
};

}  // namespace fernwick::telemetry::presence
