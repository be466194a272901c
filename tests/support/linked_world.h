#pragma once

#include <filesystem>
#include <string>

namespace fernwick::test {

/// Makes `saves` hold the world folder `world` (with a level.dat) and one link to it, named
/// `link_prefix` and a number, such that the file system lists the link before the world
/// (`link_first`) or after it: directory order is the file system's own (hash order on ext4,
/// creation order elsewhere), so names and creation orders are tried until it lists them so.
/// Answers the link's name; throws std::runtime_error when no try gives that order.
std::string world_and_link_listed(const std::filesystem::path& saves, const std::string& world,
                                  const std::string& link_prefix, bool link_first);

}  // namespace fernwick::test
