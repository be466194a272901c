#pragma once

// A pseudo-terminal standing in for the terminal a person starts the launcher in.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fernwick::test {

/// A terminal whose screen the test reads line by line. A program started with its standard
/// output inherited while `StdoutOnTerminal` lives writes to it (and finds a terminal there).
class FakeTerminal {
 public:
  FakeTerminal();
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  /// Makes this process's standard output the terminal until it goes.
  class StdoutOnTerminal {
   public:
    explicit StdoutOnTerminal(const FakeTerminal& terminal);
    ~StdoutOnTerminal();
    StdoutOnTerminal(const StdoutOnTerminal&) = delete;
    StdoutOnTerminal& operator=(const StdoutOnTerminal&) = delete;

   private:
    int saved_;
  };

  /// The whole lines shown so far (without their line ends), once `done` holds for them;
  /// what there is when kWaitLimit ran out first.
  std::vector<std::string> lines_once(
      const std::function<bool(const std::vector<std::string>&)>& done) const;

 private:
  void read_screen();

  int controller_ = -1;  ///< the side the test reads
  int device_ = -1;      ///< the side the program writes
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::string screen_;
  std::thread reader_;
};

}  // namespace fernwick::test
