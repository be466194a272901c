#include "platform/gradual_write_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace fernwick::platform {

GradualWriteBack::~GradualWriteBack() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

GradualWriteBack::GradualWriteBack(GradualWriteBack&& other) noexcept
    : file_(std::move(other.file_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      unopened_(other.unopened_),
      total_(other.total_),
      started_(other.started_) {}

GradualWriteBack& GradualWriteBack::operator=(GradualWriteBack&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    file_ = std::move(other.file_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    unopened_ = other.unopened_;
    total_ = other.total_;
    started_ = other.started_;
  }
  return *this;
}

void GradualWriteBack::appended(std::uint64_t bytes) {
  total_ += bytes;
  if (unopened_ || total_ < started_ + kStep) return;
  if (descriptor_ < 0) {
    descriptor_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    unopened_ = descriptor_ < 0;
    if (unopened_) return;
  }
  // Only what came since the last step: the ranges before it are on their way already.
  ::sync_file_range(descriptor_, static_cast<off_t>(started_),
                    static_cast<off_t>(total_ - started_), SYNC_FILE_RANGE_WRITE);
  started_ = total_;
}

}  // namespace fernwick::platform
