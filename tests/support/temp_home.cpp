#include "support/temp_home.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace fernwick::test {
namespace {

std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fernwick-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

}  // namespace

TempHome::TempHome() : root_(make_temp_dir()) {
  std::filesystem::create_directories(state_dir());
  std::filesystem::create_directories(runtime_dir());
  std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  set("HOME", root_.string());
  set("XDG_STATE_HOME", state_dir().string());
  set("XDG_RUNTIME_DIR", runtime_dir().string());
  set("XDG_CONFIG_HOME", (root_ / ".config").string());
  set("XDG_DATA_HOME", (root_ / ".local" / "share").string());
  set("XDG_CACHE_HOME", (root_ / ".cache").string());
}

TempHome::~TempHome() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  std::error_code ignored;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void TempHome::set(const char* name, const std::string& value) {
  const char* previous = std::getenv(name);
  saved_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
  if (::setenv(name, value.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), std::string("setenv ") + name);
  }
}

}  // namespace fernwick::test
