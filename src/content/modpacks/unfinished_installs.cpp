/*
 * Recognises pack installs that another run of the launcher did not finish, and removes their
 * installations. An install writes this run's random text into a marker file in its game folder
 * and deletes the file at the end, so a marker with a different text belongs to another run.
 * remove_unfinished_installs first lists such installations, then removes them one at a time, each
 * under its modpack lock.
 */
#include "content/modpacks/unfinished_installs.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/modpacks/modpack_update.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/registry/installation_dirs.h"
#include "platform/atomic_file.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

spdlog::logger& logger() { return log::logger("modification::commands::modpack"); }

// A text of this run of the launcher alone, made once.
const std::string& run_mark() {
  // Two 32-bit draws, each padded to eight hex digits, give 16 characters: a draw of 0x1a2b
  // becomes 00001a2b.
  static const std::string mark = [] {
    std::random_device device;
    return fmt::format("{:08x}{:08x}", device(), device());
  }();
  return mark;
}

// The whole content is compared, a line end included, so the marker must hold the bare text of
// run_mark.
std::string read_mark(const fs::path& marker) {
  std::ifstream in(marker, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The installations whose game folder holds the marker of another run.
std::vector<std::string> unfinished(installations::registry::InstallationService& service) {
  std::vector<std::string> found;
  for (const auto& installation : service.list()) {
    if (!installation.linked_modpack) continue;
    const auto marker =
        installations::registry::installation_game_dir(installation, service.context()) /
        kInstallingMarkerName;
    std::error_code ec;
    if (fs::exists(marker, ec) && read_mark(marker) != run_mark()) found.push_back(installation.id);
  }
  return found;
}

}  // namespace

// A marker left by an earlier run is replaced, so an install begun again in the same folder counts
// as this run's.
void mark_install_under_way(const fs::path& game_dir) {
  fs::create_directories(game_dir);
  platform::atomic_write_file(game_dir / kInstallingMarkerName, run_mark());
}

void mark_install_finished(const fs::path& game_dir) {
  std::error_code ec;
  fs::remove(game_dir / kInstallingMarkerName, ec);
  if (ec) {
    logger().warn("Failed to remove {}: {}", (game_dir / kInstallingMarkerName).string(),
                  ec.message());
  }
}

asio::awaitable<void> remove_unfinished_installs(
    installations::registry::InstallationService* installations) {
  if (!installations || !installations->is_loaded()) co_return;
  auto listing =
      run_blocking("remove_unfinished_installs", [&] { return unfinished(*installations); });
  const auto ids = co_await std::move(listing);
  for (const auto& id : ids) {
    auto locking = lock_modpack_operations(id);
    const auto guard = co_await std::move(locking);
    // The exception is caught inside the job, so one installation that cannot be removed does not
    // stop the ones after it.
    auto removing = run_blocking("remove_unfinished_installs", [&] {
      try {
        installations->remove(id);
        logger().warn("Removed modpack installation {}: its install was cut off", id);
      } catch (const std::exception& e) {
        logger().error("Failed to remove unfinished modpack installation {}: {}", id, e.what());
      }
    });
    co_await std::move(removing);
  }
}

}  // namespace fernwick::content::modpacks
