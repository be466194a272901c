#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/launch/steps/launch_hooks.h"
#include "game/process/crash_clues.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::game::session {

/// What the page reads of one installation's game: a page of the output of its latest run since
/// the game started (of the newest lines only), the last error reported for that run and what
/// its lines show of a failure (all lines count, also those no longer kept). The events carry
/// neither the installation nor a line number, so a page that opens late, or watches two games
/// at once, reads from here.
struct GameOutput {
  /// This launcher's mark, another at each start: a restarted launcher numbers its launches
  /// from 1 again, and the mark tells its runs from those of the one before.
  std::string launcher;
  std::uint64_t run = 0;    ///< the latest launch's number; 0: none since the launcher started
  std::uint64_t total = 0;  ///< lines the run has written in all
  std::uint64_t first = 0;  ///< the number of the first line in `lines` (counted from 0)
  /// Lines from `first` on; fewer than the run holds when they would pass a page's size.
  std::vector<std::string> lines;
  std::optional<std::string> error;
  /// The run's first line that reads as a Java exception.
  std::optional<process::ExceptionLine> exception;
  /// The most telling cause the run's lines name.
  std::optional<process::CrashCause> cause;
  /// The numbers (counted as `first`) of the lines in `lines` the game wrote to standard error.
  std::vector<std::uint64_t> stderr_lines;
};

}  // namespace fernwick::game::session

template <>
struct fernwick::serde::Record<fernwick::game::process::ExceptionLine> {
  using T = fernwick::game::process::ExceptionLine;
  static constexpr std::string_view name = "ExceptionLine";
  static constexpr auto fields = std::tuple{field("line", &T::line), field("text", &T::text)};
};

template <>
struct fernwick::serde::Record<fernwick::game::process::CrashCause> {
  using T = fernwick::game::process::CrashCause;
  static constexpr std::string_view name = "CrashCause";
  static constexpr auto fields = std::tuple{field("kind", &T::kind), field("subject", &T::subject)};
};

template <>
struct fernwick::serde::Record<fernwick::game::session::GameOutput> {
  using T = fernwick::game::session::GameOutput;
  static constexpr std::string_view name = "GameOutput";
  static constexpr auto fields =
      std::tuple{field("launcher", &T::launcher),   field("run", &T::run),
                 field("total", &T::total),         field("first", &T::first),
                 field("lines", &T::lines),         field("error", &T::error),
                 field("exception", &T::exception), field("cause", &T::cause),
                 field("stderr", &T::stderr_lines)};
};

namespace fernwick::game::session {

/// The output backlog of every installation's latest run, in the order the lines arrived, the
/// newest few MiB of each (the log file keeps every line). Safe to use from the output readers
/// and the command tasks at once.
class GameOutputs final : public launch::steps::LaunchOutputs {
 public:
  /// Bytes kept per run (a line counts its text and its bookkeeping); older lines are dropped.
  static constexpr std::size_t kByteLimit = 4 * 1024 * 1024;
  /// Bytes of lines one read answers at most (one line always, whatever its size).
  static constexpr std::size_t kPageBytes = 1024 * 1024;

  /// A new launch of the installation: its earlier output and error are forgotten.
  void begin_run(const std::string& id, std::uint64_t run);
  /// Appends a line of launch `run`; a line of a launch that is no longer the latest is dropped.
  void add_line(const std::string& id, std::uint64_t run, process::OutputStream stream,
                std::string line) override;
  /// The error the page was told for the installation's latest run.
  void set_error(const std::string& id, std::string text) override;

  /// The latest run's lines from line `from` on (from its first kept line when `from` is older,
  /// or when `run` names another run than the latest), at most a page of them, with its error.
  GameOutput read(std::string_view id, std::optional<std::uint64_t> run, std::uint64_t from) const;

 private:
  struct Line {
    std::string text;
    bool from_stderr = false;
  };
  struct Run {
    std::uint64_t number = 0;
    std::uint64_t total = 0;
    std::deque<Line> lines;
    std::size_t bytes = 0;  ///< what `lines` holds, as kByteLimit counts it
    std::optional<std::string> error;
    process::CrashClues clues;
  };
  static std::size_t size_of(const Line& line) { return sizeof(Line) + line.text.size(); }
  static std::string new_launcher_mark();

  const std::string launcher_ = new_launcher_mark();
  mutable std::mutex mutex_;
  std::map<std::string, Run, std::less<>> runs_;
};

}  // namespace fernwick::game::session
