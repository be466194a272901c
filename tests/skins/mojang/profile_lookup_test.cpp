/*
 * Runs the whole lookup of a player's skin against fake Mojang services: name to id, id to session
 * profile, then the Base64 text inside it to the textures. The settings are pointed at the fakes,
 * and a cache with a clock the tests move by hand is passed to each lookup. Results come back as
 * JSON or as the error's text. Counting the requests the fakes received is what tells a cached
 * answer from a fresh one.
 */
#include "skins/mojang/profile_lookup.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "settings/common_config.h"
#include "support/fakes/fake_skin_services.h"
#include "support/run_async.h"
#include "support/temp_home.h"

namespace fernwick::skins::mojang {
namespace {

using test::FakeMojangServices;
using test::FakeResponse;
using namespace std::chrono_literals;

constexpr std::string_view kSteveId = "0123456789abcdef0123456789abcdef";

class ProfileLookupTest : public test::SettingsHomeTest {
 protected:
  // The base fixture may skip the test, and a skip inside its SetUp does not end this one, hence
  // the check before the settings are touched.
  void SetUp() override {
    SettingsHomeTest::SetUp();
    if (IsSkipped()) return;
    // The bases end in two slashes and in one on purpose; the first test checks that neither
    // reaches the request path.
    point_settings_at(mojang_.base() + "//", mojang_.base() + "/");
  }

  static void point_settings_at(std::string api, std::string session) {
    settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
      c.network_settings.mojang_api_base_url = api;
      c.network_settings.mojang_session_base_url = session;
    });
  }

  // Each call gets the same cache, so a test's later lookups see what its earlier ones left.
  std::string lookup(std::string user) {
    try {
      return serde::to_json(test::run_async(lookup_skin_profile(std::move(user), cache_)));
    } catch (const LookupError& error) {
      return error.what();
    }
  }

  std::size_t name_lookups() const { return mojang_.server.count() - profile_lookups(); }
  std::size_t profile_lookups() const {
    std::size_t n = 0;
    for (const auto& r : mojang_.server.requests()) n += r.path.starts_with("/session/");
    return n;
  }

  FakeMojangServices mojang_;
  std::chrono::steady_clock::time_point now_{std::chrono::hours(10)};
  // The clock reads now_, which is declared above and therefore exists before the cache does.
  ProfileLookupCache cache_{[this] { return now_; }};
};

TEST_F(ProfileLookupTest, AFoundPlayerIsAnsweredAndKeptForAnHourUnderAnyCase) {
  mojang_.add_player(
      "Steve", kSteveId,
      FakeMojangServices::textures_json(kSteveId, "Steve", "http://t/skin", std::nullopt, "slim"));
  const std::string answer =
      R"({"profileId":"0123456789abcdef0123456789abcdef","profileName":"Steve","textures":)"
      R"({"CAPE":null,"SKIN":{"url":"http://t/skin","metadata":{"model":"slim"}}},"timestamp":1700000000000})";
  EXPECT_EQ(lookup("Steve"), answer);
  EXPECT_EQ(lookup("steve"), answer);
  // The first lookup takes two requests, one per service; the second, in lower case, takes none.
  EXPECT_EQ(mojang_.server.count(), 2u);
  // One slash between each base and its path, whatever the settings end with; the profile
  // lookup asks for the signed form.
  EXPECT_EQ(mojang_.server.requests().at(0).target, "/users/profiles/minecraft/Steve");
  EXPECT_EQ(mojang_.server.requests().at(1).target,
            "/session/minecraft/profile/0123456789abcdef0123456789abcdef?unsigned=false");
  EXPECT_EQ(lookup("STEVE"), answer);
  EXPECT_EQ(mojang_.server.count(), 2u);
  // At exactly 3600 s the answer counts as stale, and both requests are made again.
  now_ += 3600s;
  EXPECT_EQ(lookup("Steve"), answer);
  EXPECT_EQ(mojang_.server.count(), 4u);
}

TEST_F(ProfileLookupTest, AbsenceIsKeptForFiveMinutesOtherFailuresAreNot) {
  const std::string not_found(kSkinNotFound);
  mojang_.server.on("GET", "/users/profiles/minecraft/ghost")
      .reply(FakeResponse::text(404, "nobody"));
  mojang_.server.on("GET", "/users/profiles/minecraft/blank").reply(FakeResponse::status_only(204));
  mojang_.server.on("GET", "/users/profiles/minecraft/empty").reply(FakeResponse::json(" \r\n"));
  // A 404, a 204 without a body and a 200 holding only white space all mean that there is no such
  // player.
  for (const char* name : {"ghost", "blank", "empty"}) EXPECT_EQ(lookup(name), not_found) << name;
  EXPECT_EQ(lookup("GHOST"), not_found);
  // One request per name: the lookup ends at the name step, and "GHOST" is answered from what was
  // kept for "ghost".
  EXPECT_EQ(mojang_.server.count(), 3u);
  now_ += 300s;
  EXPECT_EQ(lookup("ghost"), not_found);
  EXPECT_EQ(mojang_.server.count(), 4u);

  // Two answers of 500 a second apart: the status error, and nothing is kept.
  mojang_.server.on("GET", "/users/profiles/minecraft/busy")
      .reply(FakeResponse::text(500, "  down for maintenance\n"));
  // The body's surrounding spaces and line feed are trimmed before it goes into the message.
  EXPECT_EQ(lookup("busy"), "Player lookup failed: HTTP 500 Internal Server Error — down for maintenance");
  EXPECT_EQ(mojang_.server.count("/users/profiles/minecraft/busy"), 2u);
  // Two more requests show that the failure was not kept; an answer from the cache would leave the
  // count at 2.
  lookup("busy");
  EXPECT_EQ(mojang_.server.count("/users/profiles/minecraft/busy"), 4u);
}

// What the services answer is read strictly, and a failure names where it went wrong.
TEST_F(ProfileLookupTest, AnswersThatDoNotReadFailWithTheirReason) {
  // Textures with a cape but no skin count as "not found", and so they are kept like any other
  // absence.
  const std::string cape_only =
      FakeMojangServices::textures_json("c", "Cape", std::nullopt, "http://t/cape");
  // Positions in the messages refer to the decoded text, not to the answer around it. In "quoted"
  // the string "17" ends at column 65 of the inner JSON. The value in "nopad" has 10 characters,
  // two short of a multiple of four.
  const struct {
    std::string name;
    std::string session;  // the session profile's JSON; empty: no profile lookup
    std::string error;
  } cases[] = {
      {"noid", "", ""},
      {"noprops", R"({"id":"x","name":"n","profileActions":[],"properties":[]})",
       "empty properties array"},
      {"nopad", FakeMojangServices::session_profile("x", "n", "eyJhIjoxfQ"), "Invalid padding"},
      {"spaced", FakeMojangServices::session_profile("x", "n", "eyJh IjoxfQ=="),
       "Invalid symbol 32, offset 4."},
      {"quoted",
       FakeMojangServices::session_profile(
           "x", "n",
           test::base64(R"({"profileId":"x","profileName":"n","textures":{},"timestamp":"17"})")),
       "invalid type: string \"17\", expected u64 at line 1 column 65"},
      {"capeonly", FakeMojangServices::session_profile("x", "n", test::base64(cape_only)),
       std::string(kSkinNotFound)},
  };
  mojang_.server.on("GET", "/users/profiles/minecraft/noid")
      .reply(FakeResponse::json(R"({"name":"noid"})"));
  for (const auto& c : cases) {
    if (c.session.empty()) continue;
    // The id is "x" followed by the case's name, so each name leads to a session profile of its
    // own.
    mojang_.server.on("GET", "/users/profiles/minecraft/" + c.name)
        .reply(FakeResponse::json(R"({"id":"x)" + c.name + R"(","name":"n"})"));
    mojang_.server.on("GET", "/session/minecraft/profile/x" + c.name)
        .reply(FakeResponse::json(c.session));
  }
  // The text {"name":"noid"} is 15 characters long, and the missing field is only noticed at its
  // closing brace.
  EXPECT_EQ(lookup("noid"),
            "Failed to parse Player lookup response (HTTP 200 OK): missing field `id` at line 1 "
            "column 15 | body: {\"name\":\"noid\"}");
  for (const auto& c : cases) {
    if (!c.session.empty()) {
      EXPECT_EQ(lookup(c.name), c.error) << c.name;
    }
  }
  // Only the outcome "not found" is kept: the others ask again.
  const std::size_t before = mojang_.server.count();
  for (const auto& c : cases) lookup(c.name);
  // "noid" fails on its first request, four cases take two each, and "capeonly" is served from the
  // cache: 1 + 8 + 0.
  EXPECT_EQ(mojang_.server.count(), before + 1 + 2 * 4);
}

TEST_F(ProfileLookupTest, TheFirstPropertyIsReadWhateverItsName) {
  const std::string textures =
      FakeMojangServices::textures_json("x", "Alex", "http://t/a", "http://t/c");
  mojang_.server.on("GET", "/users/profiles/minecraft/Alex")
      .reply(FakeResponse::json(R"({"id":"x","name":"Alex"})"));
  // The textures sit in a property called "other", and the one called "textures" holds text that
  // is no Base64. Choosing by name would make this lookup fail.
  mojang_.server.on("GET", "/session/minecraft/profile/x")
      .reply(FakeResponse::json(
          R"({"id":"x","name":"Alex","profileActions":["FORCED_NAME_CHANGE"],"properties":[)"
          R"({"name":"other","value":")" +
          test::base64(textures) + R"("},{"name":"textures","value":"!!"}]})"));
  EXPECT_EQ(
      lookup("Alex"),
      R"({"profileId":"x","profileName":"Alex","textures":{"CAPE":{"url":"http://t/c","metadata":null},)"
      R"("SKIN":{"url":"http://t/a","metadata":null}},"timestamp":1700000000000})");
}

TEST_F(ProfileLookupTest, NamesAreOnePathSegmentAndEmptySettingsMeanThePublicServices) {
  mojang_.server.on("GET", "/users/profiles/minecraft/*").reply(FakeResponse::text(404, ""));
  // The slash is escaped as %2F; left as it is, it would start a further path segment. An empty
  // name still sends a request, to the path that ends in a slash.
  lookup("a b/c");
  lookup("");
  EXPECT_EQ(mojang_.server.requests().at(0).target, "/users/profiles/minecraft/a%20b%2Fc");
  EXPECT_EQ(mojang_.server.requests().at(1).target, "/users/profiles/minecraft/");
  // Only the two base functions are asked here, so no lookup goes out to the public hosts.
  point_settings_at("", "");
  EXPECT_EQ(mojang_api_base(), "https://api.mojang.com");
  EXPECT_EQ(session_server_base(), "https://sessionserver.mojang.com");
}

}  // namespace
}  // namespace fernwick::skins::mojang
