#include "game/process/crash_clues.h"

#include <array>
#include <cctype>
#include <charconv>

namespace fernwick::game::process {
namespace {

constexpr std::string_view kSpace = " \t";

std::string_view trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

bool starts_identifier(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

bool inside_identifier(char c) {
  return starts_identifier(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

/// The simple name of the qualified class name (at least one package, the simple name in upper
/// case first) that `text` begins with; `rest` is what follows it. Empty when there is none.
std::string_view leading_class_name(std::string_view text, std::string_view& rest) {
  std::size_t at = 0;
  std::size_t parts = 0;
  std::size_t simple = 0;
  while (at < text.size() && starts_identifier(text[at])) {
    simple = at;
    while (at < text.size() && inside_identifier(text[at])) ++at;
    ++parts;
    if (at < text.size() && text[at] == '.') {
      ++at;
      continue;
    }
    break;
  }
  if (parts < 2) return {};
  const auto name = text.substr(simple, at - simple);
  if (!std::isupper(static_cast<unsigned char>(name.front()))) return {};
  rest = text.substr(at);
  return name;
}

/// Whether `text` begins with a qualified class name whose simple name ends in "Exception" or
/// "Error", followed by the end or ": ".
bool starts_with_throwable(std::string_view text) {
  std::string_view rest;
  const auto name = leading_class_name(text, rest);
  if (!name.ends_with("Exception") && !name.ends_with("Error")) return false;
  return rest.empty() || rest.starts_with(": ");
}

/// Whether `line` is "<package>.<Name>: <message>" with a name that does not say it is a
/// throwable (Forge's LoaderExceptionModCrash): a throwable's header only when a "Caused by:"
/// follows its stack.
bool may_head_a_throwable(std::string_view line) {
  std::string_view rest;
  const auto text = trimmed(line);
  return !leading_class_name(text, rest).empty() && rest.starts_with(": ") &&
         !starts_with_throwable(text);
}

/// A line of a stack between a throwable's header and its "Caused by:".
bool is_stack_line(std::string_view line) {
  const auto text = trimmed(line);
  if (text.starts_with("at ")) return true;
  if (!text.starts_with("... ") || !text.ends_with(" more")) return false;
  const auto count = text.substr(4, text.size() - 9);
  return !count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos;
}

/// The words after `marker` up to the end of the line, trimmed.
std::string after(std::string_view line, std::string_view marker) {
  const auto at = line.find(marker);
  return std::string(trimmed(line.substr(at + marker.size())));
}

/// The first word after `marker`, with a class file's slashes read as dots.
std::string class_after(std::string_view line, std::string_view marker) {
  std::string name = after(line, marker);
  const auto end = name.find_first_of(" \t(");
  if (end != std::string::npos) name.resize(end);
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return name;
}

/// The Java release a class file version needs (Java N reads class files up to N + 44: "class
/// file version 65.0" → "21", and Java 7 and older say "Unsupported major.minor version 52.0" →
/// "8"); empty when the line names none.
std::string needed_java(std::string_view line) {
  for (const std::string_view marker : {std::string_view("class file version "),
                                        std::string_view("Unsupported major.minor version ")}) {
    const auto at = line.find(marker);
    if (at == std::string_view::npos) continue;
    const auto digits = line.substr(at + marker.size());
    int version = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), version);
    if (error != std::errc{} || version <= 44) return {};
    return std::to_string(version - 44);
  }
  return {};
}

int rank(std::string_view kind) {
  constexpr std::array kOrder{std::string_view("missingClass"), std::string_view("heapTooLarge"),
                              std::string_view("outOfMemory"), std::string_view("javaTooOld"),
                              std::string_view("invalidPath")};
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (kOrder[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool reads_as_exception(std::string_view line) {
  auto text = trimmed(line);
  if (text.starts_with("Caused by: ")) return starts_with_throwable(text.substr(11));
  if (text.starts_with("Exception in thread \"")) {
    const auto closing = text.find("\" ", 21);
    return closing != std::string_view::npos && starts_with_throwable(text.substr(closing + 2));
  }
  return starts_with_throwable(text);
}

std::optional<CrashCause> crash_cause_in(std::string_view line) {
  if (line.find("java.nio.file.InvalidPathException") != std::string_view::npos) {
    const auto colon = line.rfind(": ");
    const auto path = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 2);
    return CrashCause{"invalidPath", std::string(trimmed(path))};
  }
  if (line.find("UnsupportedClassVersionError") != std::string_view::npos) {
    return CrashCause{"javaTooOld", needed_java(line)};
  }
  if (line.find("java.lang.OutOfMemoryError") != std::string_view::npos) {
    const auto colon = line.find("OutOfMemoryError: ");
    return CrashCause{"outOfMemory", colon == std::string_view::npos
                                         ? std::string()
                                         : after(line, "OutOfMemoryError: ")};
  }
  // "Invalid initial heap size: -Xms…" alone is a value the JVM cannot read, which less
  // memory would not mend; a 32-bit JVM adds the line that the size is too large for it.
  if (line.find("Could not reserve enough space for") != std::string_view::npos ||
      line.find("The specified size exceeds the maximum representable size") !=
          std::string_view::npos ||
      line.find("Initial heap size set to a larger value than the maximum heap size") !=
          std::string_view::npos) {
    return CrashCause{"heapTooLarge", ""};
  }
  for (const std::string_view marker :
       {std::string_view("ClassNotFoundException: "), std::string_view("NoClassDefFoundError: "),
        std::string_view("Could not find or load main class ")}) {
    if (line.find(marker) != std::string_view::npos) {
      return CrashCause{"missingClass", class_after(line, marker)};
    }
  }
  return std::nullopt;
}

bool outranks(const CrashCause& found, const CrashCause& held) {
  return rank(found.kind) > rank(held.kind);
}

void CrashClues::add(std::string_view line, std::uint64_t number) {
  const bool exception = reads_as_exception(line);
  const bool caused_by = trimmed(line).starts_with("Caused by: ");
  if (header_candidate_) {
    if (caused_by) {
      // The line held back heads the throwable this one caused: the exception began there.
      if (!exception_) exception_ = std::move(header_candidate_);
      missing_class_.reset();
      header_candidate_.reset();
    } else if (!is_stack_line(line)) {
      header_candidate_.reset();
    }
  }
  if (exception && !exception_)
    exception_ = ExceptionLine{.line = number, .text = std::string(line)};
  // A new exception, not the cause of the one before, leaves that one's missing class behind.
  if (exception && !caused_by) missing_class_.reset();
  if (!exception && may_head_a_throwable(line))
    header_candidate_ = ExceptionLine{.line = number, .text = std::string(line)};
  auto cause = crash_cause_in(line);
  if (!cause) return;
  if (cause->kind == "missingClass") {
    if (!missing_class_) missing_class_ = std::move(cause);
  } else if (!cause_ || outranks(*cause, *cause_)) {
    cause_ = std::move(cause);
  }
}

}  // namespace fernwick::game::process
