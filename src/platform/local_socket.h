#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::platform {

/// A blocking connection to a Unix stream socket whose every wait is bounded, for talking to
/// local programs that may hang (the Discord client's IPC socket).
class LocalSocket {
 public:
  LocalSocket() = default;
  ~LocalSocket();
  LocalSocket(LocalSocket&& other) noexcept;
  LocalSocket& operator=(LocalSocket&& other) noexcept;
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;

  /// Connects to the socket at `path`; fails with the system's text.
  static std::expected<LocalSocket, std::string> connect(const std::filesystem::path& path);

  /// Writes every byte within `limit`; answers the failure text, or none.
  std::optional<std::string> write_all(std::string_view bytes, std::chrono::milliseconds limit);
  /// Reads exactly `size` bytes within `limit`; fails with "connection closed", "timed out"
  /// or the system's text.
  std::expected<std::string, std::string> read_exact(std::size_t size,
                                                     std::chrono::milliseconds limit);
  /// Closes the connection (nothing is sent); later calls fail.
  void close();
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }

 private:
  explicit LocalSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace fernwick::platform
