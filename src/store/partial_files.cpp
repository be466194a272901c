/*
 * Names the hidden files that downloads write into, and sweeps out those a dead process left
 * behind. The name of such a file carries a mark drawn once per process, so ownership can be read
 * from the name alone, without a lock or a list on disk. The sweep accepts a name only if its
 * shape fits, then compares marks. The builder and the reader of the names must agree on the
 * layout, so a change to one needs the same change in the other.
 */
#include "store/partial_files.h"

#include <random>
#include <string>

#include <fmt/format.h>

#include "platform/name_room.h"
#include "platform/own_folder_files.h"
#include "store/domain.h"
#include "store/installations_port.h"
#include "store/store_log.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kDigits = 16;

const std::string& run_mark() {
  static const std::string mark = [] {
    std::random_device random;
    // Each draw is a 32-bit value printed as eight digits, so two fill the sixteen that kDigits
    // expects.
    return fmt::format("{:08x}{:08x}", random(), random());
  }();
  return mark;
}

bool is_hex_digits(std::string_view text) {
  return text.size() == kDigits && text.find_first_not_of("0123456789abcdef") == text.npos;
}

}  // namespace

fs::path partial_file_beside(const fs::path& destination) {
  // One generator per thread, so concurrent downloads draw names without a lock.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // The dots before the name and the mark, the run mark, "-", the random digits, ".part".
  constexpr std::size_t kAdded = 2 + kDigits + 1 + kDigits + kSuffix.size();
  const std::string name = destination.filename().string();
  return destination.parent_path() / fmt::format(".{}.{}-{:016x}{}",
                                                 platform::name_leaving_room(name, kAdded),
                                                 run_mark(), random(), kSuffix);
}

bool partial_left_by_another_run(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return false;
  name.remove_suffix(kSuffix.size());
  // The last dot is taken because the destination's own name may hold dots: ".a.jar.{mark}" splits
  // after "jar". A dot at position 0 is just the leading one, with no mark behind it.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view mark = name.substr(dot + 1);
  if (is_hex_digits(mark)) return true;  // an earlier version's, which had no run mark
  const auto dash = mark.find('-');
  if (dash == std::string_view::npos || !is_hex_digits(mark.substr(0, dash)) ||
      !is_hex_digits(mark.substr(dash + 1))) {
    return false;
  }
  return mark.substr(0, dash) != run_mark();
}

std::size_t remove_partial_files(const fs::path& folder) {
  std::size_t removed = 0;
  // A folder linked from elsewhere (one shared with other installations or programs) is not the
  // installation's own: what lies there is left alone.
  const auto removals = platform::remove_own_folder_files(
      folder, [](std::string_view name) { return partial_left_by_another_run(name); });
  for (const platform::FileRemoval& removal : removals) {
    if (!removal.error) {
      ++removed;
      store_log().info("Removed {}, left by a download that was cut short", removal.path.string());
    } else {
      store_log().warn("Failed to remove {}, left by a download that was cut short: {}",
                       removal.path.string(), removal.error.message());
    }
  }
  return removed;
}

void remove_partial_downloads_at_start() {
  const auto port = installations_port();
  const auto listed = port ? port->list() : std::nullopt;
  // Without a port or a listing there are no folders to sweep.
  if (!listed) return;
  for (const auto& installation : *listed) {
    for (const Domain domain : kAllDomains)
      remove_partial_files(installation.game_dir / domain_folder(domain));
  }
}

}  // namespace fernwick::store
