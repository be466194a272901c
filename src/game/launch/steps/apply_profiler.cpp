/*
 * Readies a launch for its chosen profiler and changes nothing when there is none. For the Flight
 * Recorder it edits launch.installation.java_args, which the command is later built from, so it
 * has to run before build_command. For VisualVM it only waits until the tool is there.
 */
#include "game/launch/steps/apply_profiler.h"

#include "core/log.h"
#include "util/text/utf8.h"

namespace fernwick::game::launch::steps {
namespace {

/// `text` in single quotes, as the argument splitter reads it back unchanged.
std::string single_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

// For the folder /g the recording goes to /g/flight-recording.jfr; dumponexit has the JVM write it
// out when the game ends.
std::vector<std::string> jfr_arguments(const std::filesystem::path& folder) {
  return {"-XX:+UnlockDiagnosticVMOptions", "-XX:+DebugNonSafepoints",
          "-XX:StartFlightRecording=filename=" + (folder / "flight-recording.jfr").string() +
              ",settings=profile,dumponexit=true"};
}

boost::asio::awaitable<std::expected<void, GameError>> apply_profiler(LaunchContext& launch) {
  if (launch.profiler == ProfilerKind::kVisualVm) {
    log::logger("game").info("Ensuring VisualVM is available...");
    const auto ready = co_await launch.hooks.installs.ensure_visualvm();
    if (ready) co_return std::expected<void, GameError>{};
    log::logger("game").error("Failed to prepare VisualVM: {}", ready.error());
    // The launch's error carries the text to the page once.
    co_return std::unexpected(GameError(GameErrorKind::kAnyError, "VisualVM: " + ready.error()));
  }
  if (launch.profiler != ProfilerKind::kJfr) co_return std::expected<void, GameError>{};
  std::string flags;
  for (const auto& flag : jfr_arguments(launch.installation.game_dir)) {
    if (!flags.empty()) flags += ' ';
    flags += single_quoted(flag);
  }
  auto& java_args = launch.installation.java_args;
  if (!java_args || util::text::trim_unicode_whitespace(*java_args).empty()) {
    java_args = flags;
  } else {
    *java_args += ' ' + flags;
  }
  log::logger("game").info("JFR profiling enabled, recording to {}/flight-recording.jfr",
                           launch.installation.game_dir.string());
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
