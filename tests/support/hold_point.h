#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/launcher_process.h"

namespace fernwick::test {

/// One point of the stop shim's FW_HOLD_AT (docs/testing.md): the launcher thread that comes
/// there waits while the rest of the launcher runs on, until release().
class HoldPoint {
 public:
  /// `point` as FW_HOLD_AT names it ("rename-before:/installations/Twin").
  explicit HoldPoint(std::string point) : point_(std::move(point)) {
    if (::mkfifo(fifo().c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
  ~HoldPoint() { release(); }
  HoldPoint(const HoldPoint&) = delete;
  HoldPoint& operator=(const HoldPoint&) = delete;

  /// The point's entry in FW_HOLD_AT.
  std::string entry() const { return point_ + "=" + fifo().string(); }

  /// Waits until a launcher thread holds at the point (it has the FIFO open for reading).
  bool wait_reached() {
    return eventually([this] { return reached(); }, point_.c_str());
  }

  /// Whether a launcher thread holds at the point now.
  bool reached() {
    if (writer_ < 0) writer_ = ::open(fifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer_ >= 0;
  }

  /// Lets the held thread go on.
  void release() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

 private:
  std::filesystem::path fifo() const { return folder_ / "hold"; }

  std::string point_;
  TempFolder folder_;
  int writer_ = -1;
};

}  // namespace fernwick::test
