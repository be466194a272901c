#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>

namespace fernwick::platform {

/// Starts the disk's write of a file's bytes while more are still being appended to it, a step
/// at a time (start_write_back), so that the flush once it is whole waits for little more than
/// the last step instead of the whole file. Only a hint: it never waits for the disk, and
/// failures are left to that flush to report. A file shorter than one step costs nothing.
class GradualWriteBack {
 public:
  static constexpr std::uint64_t kStep = 1u << 20;

  explicit GradualWriteBack(std::filesystem::path file) : file_(std::move(file)) {}

  /// `bytes` more have been appended to the file (handed to the kernel).
  void appended(std::uint64_t bytes);

 private:
  std::filesystem::path file_;
  std::uint64_t total_ = 0;
  std::uint64_t started_ = 0;  ///< the write of the bytes before this has been started
};

}  // namespace fernwick::platform
