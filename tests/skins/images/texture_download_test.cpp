/*
 * Checks the download of skin textures: the rewriting of the game's texture address to a
 * configured mirror, and the refusal of what is not a PNG of bounded size. The mirror is read from
 * the shared settings, so set_mirror() has to come before the call it should affect. One fake
 * server plays both the mirror and the faulty hosts.
 */
#include "skins/images/texture_download.h"

#include <gtest/gtest.h>

#include "settings/common_config.h"
#include "support/fake_http_server.h"
#include "support/png_pictures.h"
#include "support/run_async.h"
#include "support/temp_home.h"

namespace fernwick::skins::images {
namespace {

using test::FakeResponse;

class TextureDownloadTest : public test::SettingsHomeTest {
 protected:
  static void set_mirror(std::optional<std::string> mirror) {
    settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
      c.network_settings.mojang_textures_base_url = std::move(mirror);
    });
  }

  // An exception other than TextureError isn't caught, so each refusal has to come as that type.
  std::string download(std::string url) {
    try {
      return test::run_async(download_texture(std::move(url)));
    } catch (const TextureError& error) {
      return error.what();
    }
  }

  test::FakeHttpServer textures_;
};

TEST_F(TextureDownloadTest, TheGamesTextureServerIsReachedThroughTheMirror) {
  const std::string origin = "https://textures.minecraft.net";
  EXPECT_EQ(rewrite_texture_url(origin + "/texture/ab"), origin + "/texture/ab");
  // An empty mirror counts as none, like an unset one.
  set_mirror("");
  EXPECT_EQ(rewrite_texture_url(origin + "/texture/ab"), origin + "/texture/ab");
  // Both trailing slashes go before the rest of the address is appended, or slashes would pile up
  // ahead of "texture".
  set_mirror("http://mirror.example/tex//");
  // The origin is replaced where it first appears, even inside a query, and a later one stays. The
  // http form of the same host is left alone.
  const struct {
    std::string url;
    std::string rewritten;
  } cases[] = {
      {origin + "/texture/ab", "http://mirror.example/tex/texture/ab"},
      {"http://x/?from=" + origin + "/a&and=" + origin,
       "http://x/?from=http://mirror.example/tex/a&and=" + origin},
      {"https://skins.example/texture/ab", "https://skins.example/texture/ab"},
      {"http://textures.minecraft.net/texture/ab", "http://textures.minecraft.net/texture/ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_texture_url(c.url), c.rewritten);

  mojang::Textures found{"id",
                         "n",
                         {mojang::Texture{origin + "/c", std::nullopt},
                          mojang::Texture{origin + "/s", mojang::TextureMetadata{"slim"}}},
                         1};
  const auto mirrored = with_mirrored_urls(found);
  EXPECT_EQ(mirrored.textures.cape->url, "http://mirror.example/tex/c");
  EXPECT_EQ(mirrored.textures.skin->url, "http://mirror.example/tex/s");
  EXPECT_EQ(mirrored.textures.skin->metadata->model, "slim");

  const std::string png = test::png_file(test::skin_picture(64, 64));
  textures_.on("GET", "/texture/ab").reply(FakeResponse::text(200, png));
  set_mirror(textures_.url("/"));
  // The caller passes the original address; download_texture() applies the mirror itself.
  EXPECT_EQ(download(origin + "/texture/ab"), png);
  EXPECT_EQ(textures_.requests().at(0).target, "/texture/ab");
  EXPECT_EQ(textures_.requests().at(0).header("Authorization"), std::nullopt);
}

// Only http(s) addresses are fetched, only PNG answers are handed on, and no answer can take
// more than the limit of memory.
TEST_F(TextureDownloadTest, WhatIsNotAPngTextureIsRefused) {
  textures_.on("GET", "/html").reply(FakeResponse::text(200, "<html>sorry</html>"));
  // The newline at the end of the body is gone from the expected error text.
  textures_.on("GET", "/gone").reply(FakeResponse::text(404, "gone\n"));
  // Pieces of 65,536 bytes reach 4 MiB, or 4,194,304 bytes, after 64 of them, so reading has to
  // stop by itself for the test to end.
  textures_.on("GET", "/endless").reply(FakeResponse::endless_body(std::string(65536, 'z')));
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {"file:///etc/passwd", "Invalid URL: file:///etc/passwd"},
      {"ftp://127.0.0.1/x.png", "Invalid URL: ftp://127.0.0.1/x.png"},
      {"", "Invalid URL: "},
      {textures_.url("/html"), "skins.error.notPng"},
      {textures_.url("/gone"), "Skin texture download failed: HTTP 404 Not Found — gone"},
      // A body past the limit would come again just as long: it is not asked for twice.
      {textures_.url("/endless"),
       "Skin texture download: failed to read response (HTTP 200 OK): response body exceeds the "
       "4 MiB limit"},
  };
  for (const auto& c : cases) EXPECT_EQ(download(c.url), c.error) << c.url;
}

}  // namespace
}  // namespace fernwick::skins::images
