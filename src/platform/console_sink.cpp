/*
 * Puts log records on the standard output, dropping and counting those it has no room for at once.
 * spdlog calls sink_it_ with the sink's mutex held; it formats the record and either queues it
 * while the sink is held or passes it to write. The public methods defined here take that same
 * mutex themselves. It is not recursive, so write and record_written expect it locked and must not
 * lock it again.
 */
#include "platform/console_sink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <fmt/format.h>

namespace fernwick::platform {

bool write_stdout_without_waiting(std::string_view text) {
  while (!text.empty()) {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    // The zero timeout makes poll answer at once, so a full pipe ends the attempt here instead of
    // blocking in write.
    if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return false;
    // With room reported, a write of at most PIPE_BUF bytes goes through without waiting.
    const std::size_t chunk = std::min<std::size_t>(text.size(), PIPE_BUF);
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void ConsoleSink::release() {
  std::lock_guard lock(mutex_);
  if (!held_) return;
  held_ = false;
  // Those dropped while held came after the held ones: the note about them follows them.
  const std::size_t dropped_while_held = std::exchange(dropped_, 0);
  for (const std::string& record : held_records_) write(record);
  dropped_ += dropped_while_held;
  if (!held_records_.empty()) record_written();
  held_records_ = {};
  held_bytes_ = 0;
}

void ConsoleSink::write_line(std::string_view text) {
  std::lock_guard lock(mutex_);
  write(text);
}

void ConsoleSink::on_record_written(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  written_hook_ = std::move(hook);
}

void ConsoleSink::record_written() {
  if (written_hook_) written_hook_();
}

void ConsoleSink::sink_it_(const spdlog::details::log_msg& message) {
  spdlog::memory_buf_t formatted;
  formatter_->format(message, formatted);
  const std::string_view text(formatted.data(), formatted.size());
  if (held_) {
    // Records are kept whole or not at all: with 262,100 bytes held, a 100-byte record would make
    // 262,200, over the limit of 262,144, and is only counted.
    if (held_bytes_ + text.size() > kHeldLimit) {
      ++dropped_;
    } else {
      held_records_.emplace_back(text);
      held_bytes_ += text.size();
    }
    return;
  }
  write(text);
  record_written();
}

void ConsoleSink::write(std::string_view text) {
  if (dropped_ > 0) {
    const std::string note = fmt::format("[{} log records dropped]\n", dropped_);
    if (!write_stdout_without_waiting(note)) {
      // This record is given up too, so that it cannot appear ahead of the note about earlier
      // losses: a count of 3 becomes 4.
      ++dropped_;
      return;
    }
    dropped_ = 0;
  }
  if (!write_stdout_without_waiting(text)) ++dropped_;
}

}  // namespace fernwick::platform
