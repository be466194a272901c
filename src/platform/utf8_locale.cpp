#include "platform/utf8_locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace fernwick::platform {
namespace {

// The locale that decides the character set: the first of LC_ALL, LC_CTYPE and LANG that is set
// and not empty, as the C library reads them.
std::string_view character_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool names_utf8(std::string_view locale) {
  std::string folded;
  for (const char c : locale) {
    if (c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded.find(".utf8") != std::string::npos;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> utf8_locale_env() {
  if (names_utf8(character_locale())) return {};
  return {{"LC_ALL", "C.UTF-8"}};
}

}  // namespace fernwick::platform
