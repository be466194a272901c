#include "core/log_file_sink.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "core/error.h"

namespace fernwick::log {

LogFileSink::LogFileSink(std::filesystem::path path, std::uint64_t limit)
    : path_(std::move(path)), limit_(limit) {
  reopen("ab");
}

LogFileSink::~LogFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void LogFileSink::reopen(const char* mode) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path_.c_str(), mode);
  if (file_ == nullptr) {
    throw Error(fmt::format("Failed to open log file {}: {}", path_.string(),
                            std::strerror(errno)));
  }
  std::error_code ec;
  const auto existing = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : existing;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  if (size_ > 0 && size_ + line.size() > limit_) reopen("wb");
  const auto written = std::fwrite(line.data(), 1, line.size(), file_);
  size_ += written;
  // Records are few and small; flushing each keeps the file whole if the process dies.
  std::fflush(file_);
}

void LogFileSink::flush_() { std::fflush(file_); }

}  // namespace fernwick::log
