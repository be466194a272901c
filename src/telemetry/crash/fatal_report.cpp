/*
 * Writes and reads the plain-text report that carries a fatal signal from one run to the next. The
 * preamble records what is known before a crash; at the next start the text is split into named
 * values and turned into an event. Only a numeric signal value is required, and other missing
 * values are defaulted or left empty.
 */
#include "telemetry/crash/fatal_report.h"

#include <charconv>
#include <map>

#include <fmt/format.h>

#include "platform/fatal_signal_report.h"

namespace fernwick::telemetry::crash {
namespace {

// "name value" lines; a later line of the same name wins.
std::map<std::string, std::string, std::less<>> read_lines(std::string_view text) {
  std::map<std::string, std::string, std::less<>> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Splits at the first space only, so a value may itself contain spaces. A line without one is
    // skipped.
    const auto space = line.find(' ');
    if (space == std::string_view::npos) continue;
    lines[std::string(line.substr(0, space))] = std::string(line.substr(space + 1));
  }
  return lines;
}

template <class Number>
std::optional<Number> number_of(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "11" gives 11, while "11x" and an empty text give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string fatal_report_preamble(std::string_view release, std::string_view environment,
                                  std::string_view channel, const platform::ProgramImage& image) {
  return fmt::format("release {}\nenvironment {}\nchannel {}\nimage_addr {:#x}\nbuild_id {}\n",
                     release, environment, channel, image.load_address, image.build_id);
}

std::optional<CrashEvent> read_fatal_report(std::string_view text) {
  auto lines = read_lines(text);
  const auto signal_line = lines.find("signal");
  if (signal_line == lines.end()) return std::nullopt;
  const auto signal_number = number_of<int>(signal_line->second);
  if (!signal_number) return std::nullopt;

  CrashEvent event;
  event.event_id = new_event_id();
  event.level = "fatal";
  // Indexing adds an empty value for a missing name, so missing and empty read alike. Adding to a
  // map leaves signal_line valid for its use below.
  event.release = lines["release"];
  event.environment = lines["environment"];
  if (!lines["channel"].empty()) event.tags["channel"] = lines["channel"];
  const auto time = number_of<long long>(lines["time"]);
  // Uses the recorded time of the crash; the time of reading stands in only when that is missing
  // or malformed.
  event.timestamp = time ? static_cast<double>(*time) : unix_now();

  ExceptionValue exception;
  exception.type = std::string(platform::fatal_signal_name(*signal_number));
  exception.mechanism.meta.signal = {*signal_number, exception.type};
  const std::string address = lines.contains("address") ? lines["address"] : "0x0";
  exception.value =
      "Fatal signal " + exception.type + " (" + signal_line->second + ") at address " + address;
  // A zero program counter counts as absent, so no stack trace is attached; otherwise the trace is
  // that single frame.
  if (const std::string& pc = lines["pc"]; !pc.empty() && pc != "0x0") {
    exception.stacktrace = Stacktrace{{{pc}}};
  }
  event.exception = ExceptionList{{std::move(exception)}};
  // The load address is passed on only together with a build id.
  if (const std::string& build_id = lines["build_id"]; !build_id.empty()) {
    event.debug_meta = DebugMeta{{elf_image(lines["image_addr"], build_id)}};
  }
  return event;
}

}  // namespace fernwick::telemetry::crash
