#pragma once

#include <filesystem>
#include <string_view>

namespace fernwick::platform {

/// The signals that end the process by a fault: SIGSEGV, SIGABRT, SIGBUS, SIGILL and SIGFPE.
inline constexpr int kFatalSignalCount = 5;
extern const int kFatalSignals[kFatalSignalCount];

/// The usual name of a fatal signal ("SIGSEGV"), "SIGNAL" for any other number.
std::string_view fatal_signal_name(int signal_number);

/// From now on, a fatal signal writes a short report to `report_file` before the process ends by
/// that signal as it would have without the report. The handler uses async-signal-safe calls
/// only: it writes `preamble` (prepared now) and the lines "signal N", "code N",
/// "address 0x…" (the faulting address), "pc 0x…" (the instruction that faulted, where the
/// machine tells it) and "time S" (Unix seconds) to a temporary file beside `report_file` and
/// renames it into place, so a reader never meets half a report. On the calling thread the
/// handler runs on a stack of its own, so a stack overflow there is reported too. Calling it
/// again replaces the file and preamble.
void install_fatal_signal_report(const std::filesystem::path& report_file,
                                 std::string_view preamble);

/// Puts the default action of the fatal signals back (tests, and a client that is switched off).
void remove_fatal_signal_report();

}  // namespace fernwick::platform
