#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fernwick::game::process {

/// Cuts a stream of output bytes into lines. A line ends at a line feed; its trailing carriage
/// returns and line feeds are dropped and invalid UTF-8 becomes U+FFFD. A line longer than
/// `max_line` bytes is handed over in pieces of at most that size, each cut at the last
/// character boundary before the limit, so a game that never prints a line feed cannot make the
/// launcher hold its whole output and no character is split between two pieces.
class LineSplitter {
 public:
  static constexpr std::size_t kMaxLine = 64 * 1024;
  using Sink = std::function<void(std::string line)>;

  explicit LineSplitter(std::size_t max_line = kMaxLine) : max_line_(max_line) {}

  /// Hands every line that `bytes` completes to `sink`.
  void feed(std::string_view bytes, const Sink& sink);
  /// At the end of the stream: hands over the last line when it did not end with a line feed.
  void finish(const Sink& sink);

 private:
  /// Hands over a piece that reached the limit, keeping an unfinished character for the next.
  void cut(const Sink& sink);
  void emit(const Sink& sink);

  std::size_t max_line_;
  std::string pending_;
};

}  // namespace fernwick::game::process
