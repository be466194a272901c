/*
 * Checks that heads are drawn from a player's skin, stored under the clamped size and answered
 * from the cache. The fixture's fake skin service knows player U, whose record points at a second
 * fake server holding the skin. A head can be asked for by uuid, by nickname or by game account;
 * the three differ in how the skin is found, and the tests follow each from the lookup to the
 * picture.
 */
#include "skins/images/player_heads.h"

#include <gtest/gtest.h>

#include "settings/common_config.h"
#include "skins/cache/player_image_cache.h"
#include "skins/mojang/profile_lookup.h"
#include "support/files.h"
#include "support/png_pictures.h"
#include "support/run_async.h"
#include "support/skins_home.h"

namespace fernwick::skins::images {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeResponse;
using test::Picture;

class PlayerHeadsTest : public test::SkinsHomeTest {
 protected:
  void SetUp() override {
    SkinsHomeTest::SetUp();
    // A skip raised in the base SetUp() returns from that function alone, so this one has to stop
    // itself.
    if (IsSkipped()) return;
    skins_.player("U").reply(FakeResponse::json(
        test::skin_record("U", "Alex", textures_.url("/texture/skin"), "slim", std::nullopt)));
    textures_.on("GET", "/texture/skin").reply(FakeResponse::text(200, skin_png_));
  }

  // Takes a function and not a finished awaitable, so an error thrown while the call is being made
  // is caught as well.
  template <class F>
  std::string outcome(F call) {
    try {
      return test::run_async(call());
    } catch (const Error& error) {
      return error.what();
    }
  }

  std::string head(std::string uuid, std::optional<std::uint32_t> size = std::nullopt) {
    return outcome([&] { return player_head(uuid, size); });
  }

  static fs::path cached(const std::string& name) { return cache::heads_dir() / name; }

  const std::string skin_png_ = test::png_file(test::skin_picture(64, 64));
  // A cape picture differs from a head drawn from the skin, so the bytes tell a cached answer from
  // a new one.
  const std::string old_head_ = test::png_file(test::cape_picture(8, 8));
  test::FakeHttpServer textures_;
};

TEST_F(PlayerHeadsTest, SizesAreClampedAndNameTheCacheFile) {
  const struct {
    std::optional<std::uint32_t> size;
    unsigned side;
  } cases[] = {{std::nullopt, 64}, {0, 8}, {5, 8}, {100, 100}, {513, 512}, {100000, 512}};
  // 0 and 5 share U_8.png, and 513 and 100000 share U_512.png, so the second of each pair finds
  // the file of the first.
  for (const auto& c : cases) {
    const std::string png = head("U", c.size);
    const Picture picture = test::read_png_file(png);
    EXPECT_EQ(picture.width, c.side);
    EXPECT_EQ(picture.height, c.side);
    EXPECT_EQ(picture.at(0, 0), (test::Rgba{8, 8, 77, 255}));
    EXPECT_EQ(test::read_file(cached("U_" + std::to_string(c.side) + ".png")), png);
  }
}

TEST_F(PlayerHeadsTest, TheCacheIsServedForADayAndAfterThatOnlyWhenDrawingFails) {
  test::write_file(cached("U_64.png"), old_head_);
  // Two seconds short of a day leave the test time to run before the file turns stale; 86,400
  // seconds already count as stale.
  fs::last_write_time(cached("U_64.png"), fs::file_time_type::clock::now() - 86'398s);
  EXPECT_EQ(head("U"), old_head_);
  EXPECT_EQ(skins_.server.count() + textures_.count(), 0u);
  fs::last_write_time(cached("U_64.png"), fs::file_time_type::clock::now() - 86'400s);
  const std::string fresh = head("U");
  EXPECT_NE(fresh, old_head_);
  EXPECT_EQ(test::read_file(cached("U_64.png")), fresh);

  fs::last_write_time(cached("U_64.png"), fs::file_time_type::clock::now() + 1h);
  textures_.on("GET", "/texture/skin").reply(FakeResponse::text(200, "not an image"));
  EXPECT_EQ(head("U"), fresh);
  fs::remove(cached("U_64.png"));
  EXPECT_EQ(head("U"), "skins.error.notPng");
  signed_in(false);
  EXPECT_EQ(head("U"), "skins.error.noSkin");
  // The player is signed out here, so this answer and not noSkin shows that the uuid is checked
  // before the skin is looked for.
  for (const char* uuid : {"..", "a/b", "a\\b", "c:x"}) EXPECT_EQ(head(uuid), "Invalid filename");
}

TEST_F(PlayerHeadsTest, ANicknameIsLookedUpEveryTime) {
  skins_.nickname("Al%20ex", "U");
  EXPECT_EQ(test::read_png_file(outcome([] { return head_by_name("Al ex", 16); })).width, 16u);
  EXPECT_EQ(skins_.server.requests().at(0).target,
            "/api/v1/skins/api/users/profiles/minecraft/Al%20ex");
  EXPECT_EQ(skins_.server.requests().at(0).header("Authorization"), std::nullopt);
  // A failed lookup answers its error even when the player's head is cached.
  test::write_file(cached("U_64.png"), old_head_);
  skins_.server.on("GET", "/api/v1/skins/api/users/profiles/minecraft/gone")
      .reply(FakeResponse::text(404, "unknown nickname"));
  EXPECT_EQ(outcome([] { return head_by_name("gone", std::nullopt); }),
            "skins: profile by name failed: HTTP 404 Not Found — unknown nickname");
  // A uuid answered by the service goes through the same check as one from the caller.
  skins_.nickname("sneaky", "../U");
  EXPECT_EQ(outcome([] { return head_by_name("sneaky", std::nullopt); }), "Invalid filename");
}

TEST_F(PlayerHeadsTest, AccountHeadsComeFromTheGamesProfileLookup) {
  test::FakeMojangServices mojang;
  settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
    c.network_settings.mojang_api_base_url = mojang.base();
    c.network_settings.mojang_session_base_url = mojang.base();
  });
  mojang.add_player(
      "Steve", "0123456789abcdef0123456789abcdef",
      test::FakeMojangServices::textures_json("0123456789abcdef0123456789abcdef", "Steve",
                                              textures_.url("/texture/skin"), std::nullopt));
  std::string error;
  // Parsed from capitals without hyphens, yet the cached file is named in lower case with hyphens,
  // so the spelling of the uuid doesn't lead to a second file.
  const auto uuid = serde::Uuid::parse("0123456789ABCDEF0123456789ABCDEF", error).value();
  const std::string png = outcome([&] { return account_head(uuid, "Steve", 32); });
  EXPECT_EQ(test::read_png_file(png).width, 32u);
  EXPECT_EQ(test::read_file(cached("01234567-89ab-cdef-0123-456789abcdef_32.png")), png);
  // The 32-pixel head stored for this uuid doesn't help: size 64 has its own file, and the lookup
  // goes by the name, which is unknown.
  EXPECT_EQ(outcome([&] { return account_head(uuid, "nobody", 64); }),
            std::string(mojang::kSkinNotFound));
}

}  // namespace
}  // namespace fernwick::skins::images
