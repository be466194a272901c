#include "core/log_file_sink.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "core/error.h"

namespace fernwick::log {

LogFileSink::LogFileSink(std::filesystem::path path, std::uint64_t limit)
    : path_(std::move(path)), limit_(limit) {
  if (!reopen("ab")) {
    throw Error(
        fmt::format("Failed to open log file {}: {}", path_.string(), std::strerror(errno)));
  }
}

LogFileSink::~LogFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LogFileSink::reopen(const char* mode) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path_.c_str(), mode);
  if (file_ == nullptr) return false;
  std::error_code ec;
  const auto existing = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : existing;
  return true;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  const bool full = size_ > 0 && size_ + line.size() > limit_;
  // A file that could not be reopened (folder removed, disk trouble) is tried again with each
  // record; until then records are dropped rather than the process being taken down.
  if ((full || file_ == nullptr) && !reopen(full ? "wb" : "ab")) return;
  size_ += std::fwrite(line.data(), 1, line.size(), file_);
  // Records are few and small; flushing each keeps the file whole if the process dies.
  std::fflush(file_);
}

void LogFileSink::flush_() {
  if (file_ != nullptr) std::fflush(file_);
}

}  // namespace fernwick::log
