/*
 * Rebuilds a folder with a world and a symlink to it, changing the link's name and the creation
 * order, until the directory lists the two in the wanted order.
 */
#include "support/linked_world.h"

#include <stdexcept>

#include "support/files.h"

namespace fernwick::test {
namespace fs = std::filesystem;

std::string world_and_link_listed(const fs::path& saves, const std::string& world,
                                  const std::string& link_prefix, bool link_first) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    fs::remove_all(saves);
    fs::create_directories(saves);
    // Attempts go in pairs that share a number: 6 and 7 both use 3, and 7 makes the link first,
    // while its target is still missing.
    const std::string link = link_prefix + std::to_string(attempt / 2);
    const auto make_world = [&] { write_file(saves / world / "level.dat", "level of " + world); };
    const bool link_made_first = attempt % 2 == 1;
    if (!link_made_first) make_world();
    fs::create_directory_symlink(saves / world, saves / link);
    if (link_made_first) make_world();
    // The folder holds just these two entries, so the first one settles the order.
    const auto first = fs::directory_iterator(saves)->path().filename().string();
    if ((first == link) == link_first) return link;
  }
  throw std::runtime_error("the file system never listed " + world + " and a link to it in the " +
                           "order asked for");
}

}  // namespace fernwick::test
