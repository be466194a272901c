#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace fernwick::log {

/// A log file capped at a fixed size. New records are appended; a record that would take the
/// file past the cap first replaces it with a new, empty file, so old records are dropped in
/// one piece and at most one file exists. A single record longer than the cap is still written
/// whole, alone in its file.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  /// Opens `path` for appending, creating it when missing; throws fernwick::Error on failure.
  LogFileSink(std::filesystem::path path, std::uint64_t limit);
  ~LogFileSink() override;
  LogFileSink(const LogFileSink&) = delete;
  LogFileSink& operator=(const LogFileSink&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  /// Opens the file anew; false (and no file) when that fails.
  bool reopen(const char* mode);

  std::filesystem::path path_;
  std::uint64_t limit_;
  std::uint64_t size_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace fernwick::log
