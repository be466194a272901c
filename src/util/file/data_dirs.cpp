#include "util/file/data_dirs.h"

#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/set_once.h"
#include "platform/known_folders.h"

namespace fernwick::util::file {
namespace {

// create_directories reports an existing non-directory as success on some library versions;
// the check afterwards makes a plain file in the way an error in every case.
std::error_code create_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

DataDirs make_data_dirs() {
  return create_data_dirs(platform::data_dir(), platform::default_game_dir());
}

Lazy<DataDirs> DATA_DIRS{make_data_dirs};

}  // namespace

DataDirs create_data_dirs(std::filesystem::path data_dir, std::filesystem::path game_dir) {
  auto& log = log::logger("util::file");
  if (const std::error_code ec = create_dir(data_dir)) {
    log.error("Failed to create Fernwick directory {}: {}", data_dir.string(), ec.message());
  }
  if (const std::error_code ec = create_dir(game_dir)) {
    log.error("Failed to create Minecraft directory {}: {}", game_dir.string(), ec.message());
  }
  return {std::move(data_dir), std::move(game_dir)};
}

const DataDirs& data_dirs() { return DATA_DIRS.get(); }

std::filesystem::path main_media_dir() { return data_dirs().data_dir / "media"; }

}  // namespace fernwick::util::file
