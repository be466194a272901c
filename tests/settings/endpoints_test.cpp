/*
 * Pins how a service address is picked from the network settings and how a download address is
 * moved to a mirror. A configured value wins once its trailing slashes are cut, while an absent or
 * empty one gives way to a fallback. The first case tests that rule by itself, the next two test
 * it through the per-service accessors on a default and on a cleared record, and the last tests
 * the rewrite.
 */
#include "settings/endpoints.h"

#include <gtest/gtest.h>

#include "settings/network_settings.h"

namespace fernwick::settings {
namespace {

struct ResolveCase {
  std::optional<std::string> configured;
  std::string expected;
};

TEST(EndpointsTest, ResolveTrimsTrailingSlashesOrFallsBack) {
  const std::string fallback = "https://fallback.example";
  // Emptiness is judged on the configured value before the cut, so "" gives the fallback while "/"
  // and "///" end up as "" and stay that way. The cut looks at the end of the string alone and
  // knows nothing of its parts: the double slashes inside a path survive, a final space or
  // backslash keeps the slash before it, and "?q=1/" loses its slash though it belongs to the
  // query.
  const ResolveCase cases[] = {
      {std::nullopt, fallback},
      {"", fallback},
      {"https://m.example/base", "https://m.example/base"},
      {"https://m.example/base/", "https://m.example/base"},
      {"https://m.example/base///", "https://m.example/base"},
      {"https://m.example//a//b", "https://m.example//a//b"},
      {"/", ""},
      {"///", ""},
      {" ", " "},
      {"https://m.example/ ", "https://m.example/ "},
      {"https://m.example\\", "https://m.example\\"},
      {"https://m.example/caf\xC3\xA9", "https://m.example/caf\xC3\xA9"},
      {"HTTPS://M.EXAMPLE/?q=1/", "HTTPS://M.EXAMPLE/?q=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_base_url(c.configured, fallback), c.expected)
        << (c.configured ? "\"" + *c.configured + "\"" : "none");
  }
}

TEST(EndpointsTest, DefaultRecordResolvesToFilesHostExceptNeoForge) {
  const NetworkSettings s = default_network_settings();
  const std::string files(kFilesHostBase);
  EXPECT_EQ(quilt_meta_base_url(s), files + "/qut");
  EXPECT_EQ(fabric_meta_base_url(s), files + "/fat");
  EXPECT_EQ(fabric_maven_base_url(s), files + "/fam");
  EXPECT_EQ(forge_files_base_url(s), files + "/ff");
  EXPECT_EQ(forge_maven_base_url(s), files + "/fm");
  // Of the six addresses checked here, this is the one whose default lies outside the files host,
  // so it is spelled out in full.
  EXPECT_EQ(neoforge_maven_base_url(s), "https://maven.neoforged.net/releases");
}

TEST(EndpointsTest, ClearedKeysFallBackToPublicServices) {
  NetworkSettings s = default_network_settings();
  // Both ways of being unset, nullopt and "", are mixed across the keys, and each must lead to the
  // public service rather than back to the files host of the default record.
  s.fabric_meta_base_url = std::nullopt;
  s.quilt_meta_base_url = "";
  s.forge_files_base_url = std::nullopt;
  s.forge_maven_base_url = "";
  s.fabric_maven_base_url = std::nullopt;
  EXPECT_EQ(fabric_meta_base_url(s), kPublicFabricMeta);
  EXPECT_EQ(quilt_meta_base_url(s), kPublicQuiltMeta);
  EXPECT_EQ(forge_files_base_url(s), kPublicForgeFiles);
  EXPECT_EQ(forge_maven_base_url(s), kPublicForgeMaven);
  EXPECT_EQ(fabric_maven_base_url(s), kPublicFabricMaven);
}

struct MirrorCase {
  std::string url;
  std::optional<std::string> base;
  std::string expected;
};

TEST(EndpointsTest, RewriteToMirrorReplacesOnlySchemeAndHost) {
  const std::string host = "cdn.modrinth.com";
  const MirrorCase cases[] = {
      {"https://cdn.modrinth.com/data/a/b.jar", "https://files.example/mr/",
       "https://files.example/mr/data/a/b.jar"},
      {"http://cdn.modrinth.com/data/a/b.jar", "https://files.example/mr",
       "https://files.example/mr/data/a/b.jar"},
      {"https://cdn.modrinth.com:8443/x?y=1", "https://m.example", "https://m.example:8443/x?y=1"},
      {"https://CDN.modrinth.com/data/a.jar", "https://m.example",
       "https://CDN.modrinth.com/data/a.jar"},
      {"https://other.host/data/a.jar", "https://m.example", "https://other.host/data/a.jar"},
      {"https://cdn.modrinth.com/data/a.jar", std::nullopt, "https://cdn.modrinth.com/data/a.jar"},
      {"https://cdn.modrinth.com/data/a.jar", "", "https://cdn.modrinth.com/data/a.jar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite_to_mirror(c.url, host, c.base), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace fernwick::settings
