/*
 * Searches each line of game output for known phrases and turns them into facts about the launch.
 * OutputWatch::watch() collects lines that hint at a crash, remembers a clean stop, and returns
 * what this line reveals: a LAN port or the first sign that the game has loaded. The collected
 * lists sit behind a mutex and the flags are atomic, so other threads can read them while lines
 * still arrive. Phrases match anywhere in a line and by exact case, whereas the port announcement
 * must stand at a fixed place.
 */
#include "game/process/output_watch.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "util/text/utf8.h"

namespace fernwick::game::process {
namespace {

using namespace std::string_view_literals;

constexpr std::array kIncompatibleModPatterns = {
    "requires version"sv, "requires any version"sv, "is incompatible with"sv,
    "Mod resolution failed"sv, "Missing or unsupported mandatory dependencies"sv};
constexpr std::array kStartErrorPatterns = {"Could not find or load main class"sv,
                                            "ClassNotFoundException"sv,
                                            "NoClassDefFoundError"sv,
                                            "UnsupportedClassVersionError"sv,
                                            "Could not reserve enough space for object heap"sv,
                                            "java.lang.OutOfMemoryError"sv,
                                            "Unable to launch"sv};
constexpr std::array kLogLevelMarkers = {"/WARN]"sv, "/INFO]"sv, "/DEBUG]"sv, "/TRACE]"sv};
constexpr std::array kCleanStopMarkers = {"Stopping!"sv, "Stopping worker threads"sv};
constexpr std::array kLoadedMarkersStdout = {"Backend library: LWJGL"sv, "Setting user:"sv,
                                             "LWJGL Version"sv,          "OpenAL initialized"sv,
                                             "[Client thread/INFO]"sv,   "Minecraft Launcher"sv};
constexpr std::array kLoadedMarkersStderr = {"LWJGL Version"sv, "OpenAL initialized"sv,
                                             "Setting user:"sv, "Starting up SoundSystem"sv};

bool contains_any(std::string_view line, std::span<const std::string_view> patterns) {
  return std::ranges::any_of(
      patterns, [line](std::string_view p) { return line.find(p) != std::string_view::npos; });
}

}  // namespace

void CollectedLines::collect_matching(std::span<const std::string_view> patterns,
                                      std::string_view line) {
  if (!contains_any(line, patterns)) return;
  // Drops indentation and bullets: "\t - Mod a requires version 2" becomes "Mod a requires version
  // 2", which then counts as a duplicate of the same text printed without a bullet.
  const auto start = line.find_first_not_of("\t -");
  line = start == std::string_view::npos ? std::string_view{} : line.substr(start);
  std::string cleaned(util::text::trim_unicode_whitespace(line));
  std::lock_guard lock(mutex_);
  // The earliest lines win: once the list is full, later ones are dropped. With so few entries a
  // linear search for duplicates is enough.
  if (lines_.size() < kLimit && std::ranges::find(lines_, cleaned) == lines_.end()) {
    lines_.push_back(std::move(cleaned));
  }
}

std::vector<std::string> CollectedLines::copy() const {
  // The list is copied under the lock, since a reference would let callers read it while another
  // thread adds to it.
  std::lock_guard lock(mutex_);
  return lines_;
}

LineVerdict OutputWatch::watch(OutputStream stream, std::string_view line,
                               std::chrono::steady_clock::duration since_start) {
  LineVerdict verdict;
  incompatible_.collect_matching(kIncompatibleModPatterns, line);
  // A record logged at one of these levels may mention an exception without the start having
  // failed, so it is left out; an "/ERROR]" record or a bare stack trace line still counts.
  if (!contains_any(line, kLogLevelMarkers)) errors_.collect_matching(kStartErrorPatterns, line);
  if (contains_any(line, kCleanStopMarkers)) clean_stop_.store(true);
  bool counts_as_loaded = false;
  if (stream == OutputStream::kStdout) {
    verdict.lan_port = match_lan_port(line);
    // From 15 seconds after the start, a line on standard output counts as loaded whatever it
    // says. Standard error has no such rule and needs one of its markers.
    counts_as_loaded = contains_any(line, kLoadedMarkersStdout) || since_start >= kLoadedTimeout;
  } else {
    counts_as_loaded = contains_any(line, kLoadedMarkersStderr);
  }
  // The load only skips needless work. The exchange in mark_loaded() decides, so when two threads
  // get here together just one reports loaded_now.
  if (counts_as_loaded && !loaded_.load()) verdict.loaded_now = mark_loaded();
  return verdict;
}

std::optional<std::uint16_t> match_lan_port(std::string_view line) {
  // Only the game's own record counts: its message, after the logger's "]: ", must be the
  // announcement itself with the port ending the line. Chat lines carry what players type.
  const auto message_at = line.find("]: ");
  if (message_at == std::string_view::npos) return std::nullopt;
  // For "[12:00:00] [Server thread/INFO]: Started serving on 54321" the message is "Started
  // serving on 54321" and the result 54321. With "[CHAT] <Bob> " before the announcement the
  // message no longer starts with the marker and gives nothing.
  auto message = line.substr(message_at + 3);
  while (!message.empty() &&
         (message.back() == '\r' || message.back() == ' ' || message.back() == '\t')) {
    message.remove_suffix(1);
  }
  for (std::string_view marker : {"Started serving on "sv, "Published LAN server on port "sv}) {
    if (!message.starts_with(marker)) continue;
    const auto digits = message.substr(marker.size());
    // Five digits hold at most 99999, so the conversion below cannot overflow and its result needs
    // no check.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    // from_chars() stops at the first character that is not a digit and would read "123abc" as
    // 123.
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
  }
  return std::nullopt;
}

}  // namespace fernwick::game::process
