/*
 * Manages the small files by which a running launcher is found again, and the folders they live
 * in. The folder functions create their folder and set its mode on each call, so a path built on
 * them lacks at most the file itself. Trouble with the remembered port is swallowed, while trouble
 * with the folders throws.
 */
#include "shell/runtime_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/known_folders.h"
#include "serde/json.h"
#include "serde/record.h"

namespace fernwick::shell {

namespace fs = std::filesystem;

fs::path runtime_folder() {
  const fs::path folder = platform::data_dir() / "runtime";
  fs::create_directories(folder);
  // create_directories leaves the mode of an existing folder alone, and a new one's depends on the
  // umask, so the mode is set each time: 0755 becomes 0700.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

fs::path instance_folder() {
  const fs::path folder = platform::session_runtime_dir();
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

fs::path bridge_file_path() { return runtime_folder() / "bridge.json"; }

std::string bridge_file_text(const BridgeAddress& address) { return serde::to_json(address); }

BridgeFile::BridgeFile(const BridgeAddress& address) : path_(bridge_file_path()) {
  platform::atomic_write_file(path_, bridge_file_text(address),
                              fs::perms::owner_read | fs::perms::owner_write);
}

BridgeFile::~BridgeFile() {
  // A destructor must not throw, hence the error_code overload and the path kept from
  // construction: asking for it again could throw.
  std::error_code ignored;
  fs::remove(path_, ignored);
}

namespace {

fs::path last_port_path() { return runtime_folder() / "last-port"; }

}  // namespace

std::uint16_t remembered_bridge_port() {
  try {
    std::ifstream in(last_port_path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string digits = text.str();
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The whole file has to be one number of 16 bits: 4711 is taken, while 70000, 4711 with a line
    // break, and an empty or missing file give 0.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return port;
  } catch (const std::exception&) {
    return 0;
  }
}

void remember_bridge_port(std::uint16_t port) {
  try {
    platform::atomic_write_file(last_port_path(), std::to_string(port),
                                fs::perms::owner_read | fs::perms::owner_write);
  } catch (const std::exception&) {
    // Only the preference for the next run is lost.
  }
}

std::int64_t current_process_id() {
  // /proc/self names this process's own folder.
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self", error);
  if (error) return 0;
  try {
    return std::stoll(self.filename().string());
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace fernwick::shell
