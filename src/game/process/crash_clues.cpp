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

/// Whether `text` begins with a qualified class name (at least one package) whose simple name
/// ends in "Exception" or "Error", followed by the end or ": ".
bool starts_with_throwable(std::string_view text) {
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
  if (parts < 2) return false;
  const auto name = text.substr(simple, at - simple);
  if (!std::isupper(static_cast<unsigned char>(name.front()))) return false;
  if (!name.ends_with("Exception") && !name.ends_with("Error")) return false;
  return at == text.size() || text.substr(at).starts_with(": ");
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

/// The Java release a class file version needs ("class file version 65.0" → "21"); empty when
/// the line names none.
std::string needed_java(std::string_view line) {
  constexpr std::string_view marker = "class file version ";
  const auto at = line.find(marker);
  if (at == std::string_view::npos) return {};
  const auto digits = line.substr(at + marker.size());
  int version = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  if (error != std::errc{} || version <= 44) return {};
  return std::to_string(version - 44);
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
  if (line.find("Could not reserve enough space for") != std::string_view::npos ||
      line.find("Invalid maximum heap size") != std::string_view::npos) {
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
  if (exception && !exception_)
    exception_ = ExceptionLine{.line = number, .text = std::string(line)};
  // A new exception, not the cause of the one before, leaves that one's missing class behind.
  if (exception && !trimmed(line).starts_with("Caused by: ")) missing_class_.reset();
  auto cause = crash_cause_in(line);
  if (!cause) return;
  if (cause->kind == "missingClass") {
    if (!missing_class_) missing_class_ = std::move(cause);
  } else if (!cause_ || outranks(*cause, *cause_)) {
    cause_ = std::move(cause);
  }
}

}  // namespace fernwick::game::process
