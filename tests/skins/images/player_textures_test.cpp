/*
 * Checks how a player's skin or cape is found, cached for a day and served again. A request looks
 * for a fresh file first, then asks the skin service for the player's record and downloads the
 * image it names; if that fails, an old file is answered. Request counts on the two fake servers
 * show which of these steps ran.
 */
#include "skins/images/player_textures.h"

#include <gtest/gtest.h>

#include "skins/cache/player_image_cache.h"
#include "support/files.h"
#include "support/png_pictures.h"
#include "support/run_async.h"
#include "support/skins_home.h"

namespace fernwick::skins::images {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeResponse;

class PlayerTexturesTest : public test::SkinsHomeTest {
 protected:
  void SetUp() override {
    SkinsHomeTest::SetUp();
    if (IsSkipped()) return;
    // The record has no cape, which the test of missing images relies on.
    skins_.player("p1").reply(FakeResponse::json(
        test::skin_record("p1", "Alex", textures_.url("/texture/skin"), "slim", std::nullopt)));
    textures_.on("GET", "/texture/skin").reply(FakeResponse::text(200, skin_png_));
  }

  std::string texture(std::string uuid, TextureKind kind = TextureKind::kSkin) {
    try {
      return test::run_async(player_texture(std::move(uuid), kind));
    } catch (const Error& error) {
      return error.what();
    }
  }

  static fs::path cached(const std::string& name) { return cache::textures_dir() / name; }

  static void age(const fs::path& path, std::chrono::seconds by) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - by);
  }

  const std::string skin_png_ = test::png_file(test::skin_picture(64, 64));
  // Both pictures are valid PNGs but differ in height, so the bytes tell an old answer from a new
  // one.
  const std::string old_png_ = test::png_file(test::skin_picture(64, 32));
  test::FakeHttpServer textures_;
};

TEST_F(PlayerTexturesTest, ADownloadIsCachedForADayAndServedWithoutAnyRequest) {
  EXPECT_EQ(texture("p1"), skin_png_);
  EXPECT_EQ(test::read_file(cached("p1_skin.png")), skin_png_);
  signed_in(false);
  EXPECT_EQ(texture("p1"), skin_png_);
  // One request for the record and one for the image; the second answer added none.
  EXPECT_EQ(skins_.server.count() + textures_.count(), 2u);
}

// A texture older than a day is fetched again; while the server is down the stale file is
// answered; a file dated in the future counts as stale.
TEST_F(PlayerTexturesTest, StaleFilesAreRefreshedAndServedWhenTheRefreshFails) {
  test::write_file(cached("p1_skin.png"), old_png_);
  age(cached("p1_skin.png"), 86'400s);
  EXPECT_EQ(texture("p1"), skin_png_);
  EXPECT_EQ(test::read_file(cached("p1_skin.png")), skin_png_);

  test::write_file(cached("p1_skin.png"), old_png_);
  fs::last_write_time(cached("p1_skin.png"), fs::file_time_type::clock::now() + 1h);
  textures_.on("GET", "/texture/skin").reply(FakeResponse::text(404, "gone"));
  EXPECT_EQ(texture("p1"), old_png_);
  // The second fetch proves that the file dated an hour ahead was not taken as fresh.
  EXPECT_EQ(textures_.count("/texture/skin"), 2u);
  fs::remove(cached("p1_skin.png"));
  EXPECT_EQ(texture("p1"), "Skin texture download failed: HTTP 404 Not Found — gone");
  // What a server answers that is no PNG is never cached nor answered.
  textures_.on("GET", "/texture/skin").reply(FakeResponse::text(200, "<html/>"));
  EXPECT_EQ(texture("p1"), "skins.error.notPng");
  EXPECT_FALSE(fs::exists(cached("p1_skin.png")));
}

TEST_F(PlayerTexturesTest, NoRecordOrNoImageIsNoSkinUnlessAnOldFileIsThere) {
  EXPECT_EQ(texture("p1", TextureKind::kCape), "skins.error.noSkin");
  test::write_file(cached("p1_cape.png"), old_png_);
  // 1,000 hours are over 41 days, and the file still serves as a fallback at that age.
  age(cached("p1_cape.png"), 1000h);
  EXPECT_EQ(texture("p1", TextureKind::kCape), old_png_);
  signed_in(false);
  EXPECT_EQ(texture("nobody"), "skins.error.noSkin");
  EXPECT_EQ(texture(""), "skins.error.noSkin");
  // An empty uuid is accepted as part of a file name and gives "_skin.png".
  test::write_file(cached("_skin.png"), old_png_);
  EXPECT_EQ(texture(""), old_png_);
}

TEST_F(PlayerTexturesTest, AUuidThatCouldLeaveTheFolderTouchesNothing) {
  for (const char* uuid : {"..", ".", "a/b", "..\\x", "c:x"}) {
    EXPECT_EQ(texture(uuid), "Invalid filename") << uuid;
  }
  // The uuid is checked before the cache folder is created and before any request.
  EXPECT_FALSE(fs::exists(cache::textures_dir()));
  EXPECT_EQ(skins_.server.count(), 0u);
}

}  // namespace
}  // namespace fernwick::skins::images
