/*
 * Orders two publication instants as text, without parsing them: their fixed-width fields sort as
 * time does, and fractions matter only when the first 19 characters tie.
 */
#include "content/providers/version_order.h"

#include <string>

namespace fernwick::content::providers {
namespace {

constexpr std::size_t kToSeconds = 19;  // "YYYY-MM-DDTHH:MM:SS"

// The digits after the seconds' point, padded so that fractions compare as text.
std::string fraction(std::string_view instant) {
  std::string digits;
  if (instant.size() > kToSeconds && instant[kToSeconds] == '.') {
    for (char c : instant.substr(kToSeconds + 1)) {
      if (c < '0' || c > '9') break;
      digits.push_back(c);
    }
  }
  // Makes "85" and "850" equal as 850000000. It also cuts longer fractions, so a difference past
  // the ninth digit counts as none.
  digits.resize(9, '0');
  return digits;
}

}  // namespace

bool published_after(std::string_view candidate, std::string_view installed) {
  if (candidate.empty() || installed.empty()) return false;
  const auto seconds = candidate.substr(0, kToSeconds).compare(installed.substr(0, kToSeconds));
  if (seconds != 0) return seconds > 0;
  return fraction(candidate) > fraction(installed);
}

}  // namespace fernwick::content::providers
