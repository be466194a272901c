#include "platform/gradual_write_back.h"

#include "platform/file_flush.h"

namespace fernwick::platform {

void GradualWriteBack::appended(std::uint64_t bytes) {
  total_ += bytes;
  if (total_ < started_ + kStep) return;
  // The ranges started before are under way already: only what came since is new to the disk.
  start_write_back(file_);
  started_ = total_;
}

}  // namespace fernwick::platform
