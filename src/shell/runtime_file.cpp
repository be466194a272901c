#include "shell/runtime_file.h"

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
  platform::atomic_write_file(
      path_, bridge_file_text(address), fs::perms::owner_read | fs::perms::owner_write,
      platform::LinkedTarget::kWriteThrough, platform::Durability::kThisRunOnly);
}

BridgeFile::~BridgeFile() {
  std::error_code ignored;
  fs::remove(path_, ignored);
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
