/*
 * Reports facts about the machine and the process from build macros, the os-release file and
 * system calls. os_name and os_version each read the file afresh and let os_release_value pick out
 * one line; nothing is cached.
 */
#include "platform/system_info.h"

#include <unistd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace fernwick::platform {
namespace {

std::string os_release_text() {
  // The second path is tried only when the first cannot be opened; the two are not merged.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return {};
}

std::string unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  std::string result;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash gives way to the character after it, so \$ becomes $; one at the very end stays.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    result += value[i];
  }
  return result;
}

}  // namespace

std::string_view architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

std::string os_release_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The '=' must follow the key directly, so VERSION does not match VERSION_ID=12. The size test
    // comes first to keep that index inside the line.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      return unquote(line.substr(key.size() + 1));
    }
  }
  return {};
}

std::string os_name() { return os_release_value(os_release_text(), "NAME"); }

std::string os_version() {
  const auto release = os_release_value(os_release_text(), "VERSION_ID");
  utsname names{};
  const std::string kernel = ::uname(&names) == 0 ? names.release : "";
  if (release.empty()) return kernel;
  if (kernel.empty()) return release;
  return release + " (" + kernel + ")";
}

std::uint64_t total_memory_bytes() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  // totalram counts blocks of mem_unit bytes; widening before the multiplication keeps the product
  // from overflowing where long has 32 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace fernwick::platform

namespace fernwick::platform {

std::int64_t process_id() { return static_cast<std::int64_t>(::getpid()); }

}  // namespace fernwick::platform
