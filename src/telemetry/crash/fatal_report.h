#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/program_image.h"
#include "telemetry/crash/crash_event.h"

namespace fernwick::telemetry::crash {

/// The name of the report a fatal signal leaves in the reports folder for the next start.
inline constexpr std::string_view kFatalReportName = "fatal-signal.report";

/// The lines a fatal-signal report starts with: what the crashed run knew before it crashed,
/// the program's load address and build id among it.
std::string fatal_report_preamble(std::string_view release, std::string_view environment,
                                  std::string_view channel, const platform::ProgramImage& image);

/// The report a fatal signal wrote (see platform::install_fatal_signal_report) as an event of
/// level "fatal"; nothing when the text holds no signal line.
std::optional<CrashEvent> read_fatal_report(std::string_view text);

}  // namespace fernwick::telemetry::crash
