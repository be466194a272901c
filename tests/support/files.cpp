/*
 * Gives tests a temporary folder that cleans up after itself, and whole-file reads and writes that
 * throw instead of failing silently.
 */
#include "support/files.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fernwick::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
  // mkdtemp replaces the six X in place, so the string must be writable and holds the real path
  // afterwards.
  std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator steps into the folder, so that one without permissions can still be
    // opened and emptied. `is_directory` follows links, so links are left out to keep their
    // targets' permissions unchanged.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The flush brings out write errors still hidden by the buffer; a failed open also ends up here.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace fernwick::test
