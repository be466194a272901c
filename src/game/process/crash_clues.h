#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::game::process {

/// The first line of a game's output that reads as a Java exception, by its number in the run
/// (counted from 1, as the console shows lines).
struct ExceptionLine {
  std::uint64_t line = 0;
  std::string text;

  bool operator==(const ExceptionLine&) const = default;
};

/// A cause of a failed start the page can name in the player's language. `kind`: "invalidPath"
/// (Java cannot read a path, subject the path), "javaTooOld" (subject the Java version the class
/// needs, empty when the line does not say), "outOfMemory" (subject the JVM's words),
/// "heapTooLarge" (the memory setting cannot be reserved, or it is above a maximum of the Java
/// arguments), "missingClass" (subject the class).
struct CrashCause {
  std::string kind;
  std::string subject;

  bool operator==(const CrashCause&) const = default;
};

/// Whether `line` starts a Java exception: `a.b.SomeException: …`, `Exception in thread "…" …`
/// or `Caused by: …`, after leading white space.
bool reads_as_exception(std::string_view line);

/// The cause `line` names, if any.
std::optional<CrashCause> crash_cause_in(std::string_view line);

/// Whether `found` explains a failure better than `held`: a path Java cannot read, a Java too
/// old, memory, then a missing class (which mods also print when they probe for optional ones).
bool outranks(const CrashCause& found, const CrashCause& held);

/// What a run's lines show of a failure, read line by line: its first exception line and the
/// most telling cause. A missing class counts only while no other exception has begun after it:
/// a mod that probed for an optional class and went on did not end the game. A line
/// "<package>.<Name>: <message>" whose name ends in neither "Exception" nor "Error" is an
/// exception too when a "Caused by:" line follows it, after its stack.
class CrashClues {
 public:
  /// Reads line `number` (counted from 1) of the run.
  void add(std::string_view line, std::uint64_t number);

  const std::optional<ExceptionLine>& exception() const { return exception_; }
  std::optional<CrashCause> cause() const { return cause_ ? cause_ : missing_class_; }

 private:
  std::optional<ExceptionLine> exception_;
  std::optional<CrashCause> cause_;                ///< the most telling cause but a missing class
  std::optional<CrashCause> missing_class_;        ///< of the exception the run last printed
  std::optional<ExceptionLine> header_candidate_;  ///< may head a throwable; its stack goes on
};

}  // namespace fernwick::game::process
