/*
 * Reads the version, major version and vendor out of the text a Java prints for -version, by plain
 * substring searches without any I/O. The version is cut out first and its major number is then
 * read from that piece, while the vendor is looked up in the output as a whole. Text that does not
 * fit gives nothing, 0 or "Unknown" instead of an error.
 */
#include "game/java/java_version_output.h"

#include <array>
#include <utility>

namespace fernwick::game::java {
namespace {

// The opening quote is part of the marker, so what follows it starts with the version itself.
constexpr std::string_view kVersionMarker = "version \"";

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

/// Reads "[+]digits" up to 255, up to a "-" or "+" that starts a suffix (the "-ea" of an
/// early-access build, "-internal", "+35" for the build); anything else is nothing.
std::optional<std::uint8_t> read_small_number(std::string_view text) {
  // A leading plus goes first, since the cut below would otherwise stop at it and leave nothing:
  // "+17-ea" becomes "17-ea" and then "17".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  text = text.substr(0, text.find_first_of("-+"));
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps `value` at 2559 or less, so a long run of digits cannot
    // overflow.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<std::string> parse_java_version(std::string_view output) {
  const auto marker = output.find(kVersionMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  const auto rest = output.substr(marker + kVersionMarker.size());
  const auto quote = rest.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, quote));
}

std::string java_version_from_output(std::string_view output) {
  return parse_java_version(output).value_or(std::string());
}

std::uint8_t java_major_version(std::string_view version) {
  const auto first_dot = version.find('.');
  const auto first = read_small_number(version.substr(0, first_dot)).value_or(0);
  // Only a leading 1 makes the second part count: "1.8.0_392" gives 1, then "8.0_392" is cut to
  // "8" and gives 8. "17.0.9" has already returned 17.
  if (first != 1) return first;
  if (first_dot == std::string_view::npos) return 0;
  const auto rest = version.substr(first_dot + 1);
  return read_small_number(rest.substr(0, rest.find('.'))).value_or(0);
}

std::string java_vendor_of(std::string_view output) {
  if (output.empty()) return "Unknown";
  // Only the first line decides the family; the build names below are searched in the whole
  // output, as they may stand on later lines.
  const auto first_line = output.substr(0, output.find_first_of("\r\n"));
  if (contains(first_line, "openjdk") || contains(first_line, "OpenJDK")) {
    // The earlier row wins when a build names several vendors.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kBuilds{{
        {"Temurin", "Eclipse Adoptium"},
        {"Eclipse Adoptium", "Eclipse Adoptium"},
        {"GraalVM", "GraalVM"},
        {"Zulu", "Azul Zulu"},
        {"Corretto", "Amazon Corretto"},
        {"Microsoft", "Microsoft"},
        {"Red Hat", "Red Hat"},
        {"red hat", "Red Hat"},
        {"Liberica", "BellSoft Liberica"},
    }};
    for (const auto& [needle, vendor] : kBuilds) {
      // The match is case-sensitive, which is why "Red Hat" and "red hat" each have a row.
      if (contains(output, needle)) return std::string(vendor);
    }
    return "OpenJDK";
  }
  if (contains(first_line, "java version") || contains(first_line, "Java(TM)")) return "Oracle";
  if (contains(output, "Semeru") || contains(output, "IBM")) return "IBM Semeru";
  return "Unknown";
}

}  // namespace fernwick::game::java
