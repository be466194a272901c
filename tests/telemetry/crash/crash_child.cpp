// A program that arms the crash reports and then dies of the fault its third argument names:
// segv, stack, abort, bus, ill or fpe. Arguments: the reports folder and the endpoint.

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "telemetry/crash/crash_reporter.h"

namespace {

volatile int zero = 0;
volatile int dividend = 7;

// The faults stay outside the undefined-behaviour checks: an instrumented build would report
// them and exit instead of taking the signal.
__attribute__((no_sanitize("undefined"))) void store_to_null() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

__attribute__((no_sanitize("undefined"))) int divide(int a, int b) { return a / b; }

int overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  // Deeper than any stack can hold, without the compiler seeing an endless recursion.
  if (depth < 1'000'000'000) return overflow(depth + 1) + frame[0];
  return frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // The faults are on purpose: no core files.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  using namespace fernwick::telemetry::crash;
  CrashReportSettings settings;
  settings.endpoint = argv[2];
  settings.reports_dir = argv[1];
  settings.shutdown_budget = std::chrono::milliseconds(0);
  auto reporter = start_crash_reporter(std::move(settings));
  if (!reporter->active()) return 3;
  tag_crash_reports_with_channel(*reporter, [] { return true; });

  const std::string_view fault = argv[3];
  if (fault == "segv") {
    store_to_null();
  } else if (fault == "stack") {
    return overflow(0);
  } else if (fault == "abort") {
    std::abort();
  } else if (fault == "bus") {
    std::raise(SIGBUS);
  } else if (fault == "ill") {
#if defined(__x86_64__)
    __builtin_trap();  // ud2
#else
    std::raise(SIGILL);
#endif
  } else if (fault == "fpe") {
    return divide(dividend, zero);
  }
  return 4;
}
