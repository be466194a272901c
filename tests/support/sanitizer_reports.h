#pragma once

// The reports the sanitizers wrote about one process of the instrumented run.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::test {

/// The file a sanitizer writes its reports to, as its options (ASAN_OPTIONS, UBSAN_OPTIONS) in
/// this process's environment name it (`log_path`, which the processes a test starts inherit);
/// empty when the reports go to the standard error.
inline std::string sanitizer_log_path(const char* options_variable) {
  const char* options = std::getenv(options_variable);
  if (options == nullptr) return "";
  std::string_view rest(options);
  while (!rest.empty()) {
    const std::size_t end = rest.find(':');
    const std::string_view option = rest.substr(0, end);
    if (option.starts_with("log_path=")) return std::string(option.substr(9));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return "";
}

/// The reports AddressSanitizer (its leak check among them) and UndefinedBehaviorSanitizer wrote
/// about the process `pid`, each file's text: in a run that sends them to files, as
/// scripts/sanitize.sh does, "{log_path}.{pid}". None in any other run, where an instrumented
/// process that reports ends with a nonzero code instead.
inline std::vector<std::string> sanitizer_reports_of(int pid) {
  std::vector<std::string> reports;
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const std::string path = sanitizer_log_path(variable);
    if (path.empty()) continue;
    const std::filesystem::path file = path + "." + std::to_string(pid);
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    reports.push_back(file.string() + ":\n" +
                      std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return reports;
}

}  // namespace fernwick::test
