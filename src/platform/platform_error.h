#pragma once

#include "core/error.h"

namespace fernwick::platform {

/// A failed call into the operating system; the text names the step, the path and the
/// system's reason, for example "Failed to write /home/u/.fernwick/common.json: No space left
/// on device".
class PlatformError : public Error {
 public:
  using Error::Error;
};

/// A child process that could not be started, with what stood in the way.
class SpawnError : public PlatformError {
 public:
  enum class Cause {
    kSetup,          ///< the pipes or spawn settings could not be made
    kProgram,        ///< the program is missing or cannot be run
    kWorkingFolder,  ///< the working folder is missing or cannot be entered
  };
  SpawnError(Cause cause, int system_error, std::string text)
      : PlatformError(std::move(text)), cause_(cause), system_error_(system_error) {}

  Cause cause() const { return cause_; }
  /// The errno value the system gave.
  int system_error() const { return system_error_; }

 private:
  Cause cause_;
  int system_error_;
};

}  // namespace fernwick::platform
