#include "platform/early_termination.h"

#include <signal.h>

#include <atomic>

namespace fernwick::platform {
namespace {

std::atomic<int> noted_signal{0};

void note_signal(int signal_number) { noted_signal.store(signal_number); }

// Runs before every initialiser of the shared libraries and before main: the earliest code of
// the process that can change what a signal does.
void catch_termination_from_the_start(int, char**, char**) {
  struct sigaction note {};
  note.sa_handler = &note_signal;
  sigemptyset(&note.sa_mask);
  ::sigaction(SIGTERM, &note, nullptr);
  ::sigaction(SIGINT, &note, nullptr);
}

}  // namespace

// Only an executable may carry this section; the object is linked in through the functions
// below, which the process entry calls.
__attribute__((section(".preinit_array"), used)) void (*const kCatchTerminationFromTheStart)(
    int, char**, char**) = &catch_termination_from_the_start;

bool early_termination_requested() { return noted_signal.load() != 0; }

void replay_early_termination() {
  if (const int signal_number = noted_signal.exchange(0); signal_number != 0) {
    ::raise(signal_number);
  }
}

}  // namespace fernwick::platform
