/*
 * Checks which cached files a purge for one player deletes and which lookup entry it drops. Each
 * test seeds the image folders or the lookup cache, runs the purge, then looks at what is left.
 */
#include "skins/client/skin_cache_purge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "skins/cache/player_image_cache.h"
#include "skins/mojang/profile_lookup_cache.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::skins::client {
namespace {

namespace fs = std::filesystem;

class PurgeTest : public test::TempHomeTest {
 protected:
  // The error_code overloads don't throw, so a folder that isn't there gives an empty list.
  // Directory order is unspecified, hence the sort.
  static std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      found.push_back(it->path().filename());
    std::ranges::sort(found);
    return found;
  }
};

TEST_F(PurgeTest, RemovesTheFilesOfExactlyThatUuid) {
  for (const char* name : {"abc_64.png", "abc_128.png", "abcd_64.png", "ABC_64.png", "abc.png"})
    test::write_file(cache::heads_dir() / name, "x");
  // A folder whose name fits the prefix must survive, since just files are purged.
  fs::create_directories(cache::heads_dir() / "abc_folder");
  for (const char* name : {"abc_skin.png", "abc_cape.png", "abcd_skin.png"})
    test::write_file(cache::textures_dir() / name, "x");
  purge_player_skin_cache("abc", std::nullopt);
  EXPECT_EQ(names(cache::heads_dir()),
            (std::vector<std::string>{"ABC_64.png", "abc.png", "abc_folder", "abcd_64.png"}));
  EXPECT_EQ(names(cache::textures_dir()), std::vector<std::string>{"abcd_skin.png"});
}

TEST_F(PurgeTest, AMissingFolderStopsNothingAndANameLeavesTheLookupCache) {
  // The heads folder is not created here, so the purge has to get past it to reach the textures.
  test::write_file(cache::textures_dir() / "u_skin.png", "x");
  mojang::profile_lookup_cache().store("steve", mojang::NotFound{});
  purge_player_skin_cache("u", "Steve");
  EXPECT_TRUE(names(cache::textures_dir()).empty());
  EXPECT_FALSE(mojang::profile_lookup_cache().find("STEVE").has_value());
}

}  // namespace
}  // namespace fernwick::skins::client
