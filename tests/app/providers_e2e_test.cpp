// The content sources of the built launcher, headless in a temporary home, through the page
// bridge: Modrinth and CurseForge played by one loopback fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "net/http/sha1.h"
#include "support/fakes/content_services.h"
#include "support/files.h"
#include "support/installation_json.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path home() { return fs::path(std::getenv("HOME")); }
fs::path data_dir() { return home() / ".fernwick"; }
fs::path game_dir() { return home() / "games" / "pack"; }
fs::path mods() { return game_dir() / "mods"; }

FakeContentVersion version(std::string id, std::string file,
                           std::vector<std::pair<std::string, std::string>> deps = {}) {
  return {.id = id,
          .version_number = id + "-number",
          .files = {{.name = file, .bytes = "jar of " + file}},
          .dependencies = std::move(deps)};
}

/// Every file below the game directory by relative path (content folders' caches left out).
std::map<std::string, std::string> game_files() {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(game_dir())) {
    if (e.is_regular_file() && !e.path().filename().string().ends_with("_cache.json"))
      found[e.path().lexically_relative(game_dir()).generic_string()] = read_file(e.path());
  }
  return found;
}

class ProvidersE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(data_dir() / "installations.json",
               one_installation_file("pack", "1.20.1", game_dir().string()).dump());
    write_file(game_dir() / "options.txt", "fov:70");
    write_file(data_dir() / "common.json", services_.settings_file(true).dump());
  }

  // The launcher once it announced its start, so its installations are loaded.
  std::unique_ptr<LauncherProcess> start() {
    auto launcher = std::make_unique<LauncherProcess>(
        std::vector<std::string>{},
        services_.launcher_environment(LauncherProcess::offline_host_map()));
    const auto client = launcher->client();
    EXPECT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                           "launcher:start"));
    return launcher;
  }

  static json search(std::string source, json extra = json::object()) {
    json args = {{"source", std::move(source)},
                 {"projectType", "mod"},
                 {"offset", 0},
                 {"pageSize", 20},
                 {"categories", json::array()},
                 {"excludedCategories", json::array()}};
    args.update(extra);
    return args;
  }

  /// Modrinth hits of 2,000-character descriptions that make a page of about `bytes`.
  static json hits_of_about(std::size_t bytes) {
    json hits = json::array();
    for (std::size_t made = 0; made < bytes;) {
      const auto id = std::to_string(hits.size());
      hits.push_back(
          FakeContentServices::modrinth_hit("p" + id, "Mod " + id, std::string(2000, 'd')));
      made += hits.back().dump().size() + 1;
    }
    return hits;
  }

  /// `count` searches of the source, each at its own offset (so none is a cached one), four at
  /// a time; the answers in the order asked.
  static std::vector<BridgeReply> search_four_at_a_time(const BridgeClient& client,
                                                        const std::string& source, int count) {
    std::vector<BridgeReply> answers(static_cast<std::size_t>(count));
    for (int first = 0; first < count; first += 4) {
      std::vector<std::jthread> searches;
      for (int offset = first; offset < std::min(count, first + 4); ++offset) {
        searches.emplace_back([&, offset] {
          answers[static_cast<std::size_t>(offset)] =
              client.call("search_modifications", search(source, {{"offset", offset}}).dump());
        });
      }
    }
    return answers;
  }

  /// The sentence a download of `id` from `source` is refused with.
  static std::string refusal_of(const BridgeClient& client, std::string source, std::string id) {
    const auto reply =
        client.call("download_modification", download(std::move(source), std::move(id)).dump());
    return json::parse(reply.body).get<std::string>();
  }

  static json download(std::string source, std::string id) {
    return {{"source", std::move(source)},
            {"installationId", "pack"},
            {"modificationId", id},
            {"modificationName", "Name " + id},
            {"gameVersion", "1.20.1"},
            {"loader", "fabric"},
            {"iconUrl", "https://example.test/icon.png"}};
  }

  // The events of one download until its final "done", as "name payload" or the progress phase.
  static std::vector<std::string> events_until_done(EventSocket& socket, const std::string& id) {
    std::vector<std::string> seen;
    for (;;) {
      const json message = json::parse(socket.read());
      const std::string name = message.at("event");
      if (name == "mod-download:progress") {
        const json& p = message.at("payload");
        if (p.at("id") != id) continue;
        seen.push_back(p.at("phase").get<std::string>() + " " +
                       std::to_string(p.at("current").get<int>()) + "/" +
                       std::to_string(p.at("total").get<int>()));
        if (p.at("phase") == "done") return seen;
      } else if (name.ends_with(":changed")) {
        seen.push_back(name + " " + message.at("payload").dump());
      }
    }
  }

  static EventSocket events_of(const LauncherProcess& launcher) {
    const std::string url = launcher.runtime_file().at("url");
    return EventSocket(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))),
                       launcher.runtime_file().at("secret"));
  }

  TempHome home_;
  FakeContentServices services_;
};

TEST_F(ProvidersE2eTest, SearchesSendTheServicesQueriesAndRepeatsAreAnsweredFromTheCache) {
  services_.set_modrinth_hits({FakeContentServices::modrinth_hit("AANobbMI", "Sodium")}, 1);
  services_.set_curseforge_mods({FakeContentServices::curseforge_mod(238222, "JEI")}, 1);
  const auto launcher = start();
  const auto client = launcher->client();
  const json asked = {{"searchFilter", "fast"},
                      {"gameVersion", "1.20.1,1.20.4"},
                      {"modloader", "Fabric"},
                      {"sort", "downloads"},
                      {"categories", {"Adventure", "map-information"}},
                      {"excludedCategories", {"cursed"}}};
  for (int i = 0; i < 2; ++i) {
    const auto modrinth = client.call("search_modifications", search("modrinth", asked).dump());
    ASSERT_EQ(modrinth.status, 200u) << modrinth.body;
    EXPECT_EQ(json::parse(modrinth.body).at("mods").at(0).at("name"), "Sodium");
    const auto curseforge = client.call("search_modifications", search("curseforge", asked).dump());
    ASSERT_EQ(curseforge.status, 200u) << curseforge.body;
    EXPECT_EQ(json::parse(curseforge.body).at("mods").at(0).at("id"), "238222");
  }
  const auto modrinth = services_.server().requests("/modrinth/v2/search");
  ASSERT_EQ(modrinth.size(), 1u);
  EXPECT_EQ(
      modrinth[0].query,
      "limit=20&offset=0&index=downloads&query=fast&facets=%5B%5B%22project_type%3Amod%22%5D%2C"
      "%5B%22categories%3Aadventure%22%5D%2C%5B%22categories%3Amap-information%22%5D%2C%5B%22"
      "categories%3A%21cursed%22%5D%2C%5B%22categories%3Afabric%22%5D%2C%5B%22versions%3A1.20.1"
      "%22%2C%22versions%3A1.20.4%22%5D%5D");
  const auto curseforge = services_.server().requests("/curseforge/v1/mods/search");
  ASSERT_EQ(curseforge.size(), 1u);
  EXPECT_EQ(curseforge[0].query,
            "gameId=432&classId=6&pageSize=20&index=0&sortField=6&sortOrder=desc&searchFilter=fast&"
            "gameVersion=1.20.1%2C1.20.4&modLoaderType=4&categoryIds=%5B423%5D");
}

TEST_F(ProvidersE2eTest, TheCurseForgeKeyStaysWithCurseForgeWhenItRedirectsElsewhere) {
  FakeHttpServer elsewhere({.address = "127.0.0.2"});
  elsewhere.on("GET", "/v1/mods/search")
      .reply(FakeResponse::json(
          R"({"data":[],"pagination":{"index":0,"pageSize":20,"resultCount":0,"totalCount":0}})"));
  services_.server()
      .on("GET", "/curseforge/v1/mods/search")
      .reply(
          FakeResponse::status_only(302).with_header("Location", elsewhere.url("/v1/mods/search")));
  const auto launcher = start();
  const auto answer = launcher->client().call("search_modifications", search("curseforge").dump());
  ASSERT_EQ(answer.status, 200u) << answer.body;
  const auto asked = services_.server().requests("/curseforge/v1/mods/search");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].header("x-api-key"));
  const auto followed = elsewhere.requests("/v1/mods/search");
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_FALSE(followed[0].header("x-api-key"));
}

TEST_F(ProvidersE2eTest, AnOversizedSearchPageIsAnsweredButNotKept) {
  services_.set_modrinth_hits(
      {FakeContentServices::modrinth_hit("huge", "Huge", std::string(5u << 20, 'd'))}, 1);
  const auto launcher = start();
  for (int i = 0; i < 2; ++i) {
    const auto answer = launcher->client().call("search_modifications", search("modrinth").dump());
    ASSERT_EQ(answer.status, 200u);
    EXPECT_EQ(json::parse(answer.body).at("mods").at(0).at("description").get<std::string>().size(),
              5u << 20);
  }
  EXPECT_EQ(services_.server().count("/modrinth/v2/search"), 2u);
}

TEST_F(ProvidersE2eTest, LargeSearchAnswersLeaveNoMemoryBehind) {
  // Pages of about 15 MiB, just inside what a search answer may hold, in many ordinary-looking
  // hits: too large for the page cache, so every search reads, converts and answers it afresh,
  // four at once as a page that searches on every key press asks for them.
  services_.set_modrinth_hits(hits_of_about(15u << 20), 1);
  const auto launcher = start();
  const auto client = launcher->client();
  [[maybe_unused]] const std::uint64_t at_start = launcher->resident_memory_kib();
  for (const auto& answer : search_four_at_a_time(client, "modrinth", 24)) {
    ASSERT_EQ(answer.status, 200u) << answer.body.substr(0, 300);
    ASSERT_GT(answer.body.size(), 12u << 20);
  }
  EXPECT_EQ(services_.server().count("/modrinth/v2/search"), 24u);
  // Instrumented, freed memory waits in AddressSanitizer's quarantine.
#if !defined(__SANITIZE_ADDRESS__)
  // One page's worth above the start is generous: nothing of the answers is kept.
  EXPECT_TRUE(eventually([&] { return launcher->resident_memory_kib() < at_start + (16u << 10); },
                         "the answers' memory given back"))
      << launcher->resident_memory_kib() << " KiB resident, " << at_start << " KiB at the start";
#endif
}

// Answers of 60 MiB, one with its length announced and one sent in chunks without one: each
// fails as it arrives, unread past the bound, with the source's text of an answer too long; so
// nothing of them is ever held, let alone parsed, and nothing is cached. Both answers are made
// once: made for each request, four at a time, they outlasted the launcher's wait for an answer
// in the instrumented build.
TEST_F(ProvidersE2eTest, SearchAnswersPastTheirBoundFailUnreadAndTakeNoMemory) {
  const json modrinth = {
      {"hits", hits_of_about(60u << 20)}, {"offset", 0}, {"limit", 20}, {"total_hits", 1}};
  services_.server().on("GET", "/modrinth/v2/search").reply(FakeResponse::json(modrinth.dump()));
  json mods = json::array();
  for (std::size_t bytes = 0; bytes < (60u << 20);) {
    mods.push_back(FakeContentServices::curseforge_mod(static_cast<std::int64_t>(mods.size()) + 1,
                                                       "Mod", std::string(2000, 'd')));
    bytes += mods.back().dump().size();
  }
  const json curseforge = {
      {"data", std::move(mods)},
      {"pagination", {{"index", 0}, {"pageSize", 20}, {"resultCount", 1}, {"totalCount", 1}}}};
  services_.server()
      .on("GET", "/curseforge/v1/mods/search")
      .reply(FakeResponse::json(curseforge.dump()).chunked(64u << 10));
  const auto launcher = start();
  const auto client = launcher->client();
  [[maybe_unused]] const std::uint64_t at_start = launcher->resident_memory_kib();
  const struct {
    const char* source;
    const char* path;
    const char* text;
  } cases[] = {
      {"modrinth", "/modrinth/v2/search",
       "Modrinth API: failed to read response (HTTP 200 OK): response body exceeds the 16 MiB "
       "limit"},
      {"curseforge", "/curseforge/v1/mods/search",
       "CurseForge search: failed to read response (HTTP 200 OK): response body exceeds the 16 "
       "MiB limit"},
  };
  // On a loaded machine an attempt may first fail for another reason (its time up) and be tried
  // again; what may never be tried again is an answer past the bound.
  const auto retries_of = [](const char* path) {
    std::size_t retries = 0;
    std::istringstream log(read_file(LauncherProcess::log_file()));
    for (std::string line; std::getline(log, line);) {
      if (line.find("retrying HTTP request") == std::string::npos ||
          line.find(path) == std::string::npos)
        continue;
      EXPECT_EQ(line.find("exceeds the 16 MiB limit"), std::string::npos) << line;
      ++retries;
    }
    return retries;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    for (const auto& answer : search_four_at_a_time(client, c.source, 12)) {
      ASSERT_NE(answer.status, 200u);
      const std::string text = json::parse(answer.body).get<std::string>();
      EXPECT_TRUE(text == c.text || text.ends_with(std::string(" attempts: ") + c.text)) << text;
    }
    // Neither tried again (the same answer would come) nor kept: the same search asks again.
    EXPECT_EQ(services_.server().count(c.path), 12u + retries_of(c.path));
    EXPECT_NE(client.call("search_modifications", search(c.source).dump()).status, 200u);
    EXPECT_EQ(services_.server().count(c.path), 13u + retries_of(c.path));
  }
#if !defined(__SANITIZE_ADDRESS__)
  // Four answers at a time, each read up to the bound at most.
  EXPECT_LT(launcher->peak_memory_kib(), at_start + (128u << 10));
  EXPECT_TRUE(eventually([&] { return launcher->resident_memory_kib() < at_start + (16u << 10); },
                         "nothing of the answers kept"))
      << launcher->resident_memory_kib() << " KiB resident, " << at_start << " KiB at the start";
#endif
}

TEST_F(ProvidersE2eTest, InARestrictedRegionFilteredTopicsAreNeitherAskedNorShown) {
  services_.set_country("Ru");
  services_.set_modrinth_hits({FakeContentServices::modrinth_hit("a", "Sodium"),
                               FakeContentServices::modrinth_hit("b", "Pride", "LGBT flags"),
                               FakeContentServices::modrinth_hit("c", "Iris")},
                              3);
  const auto launcher = start();
  const auto client = launcher->client();
  const auto empty =
      client.call("search_modifications",
                  search("modrinth", {{"searchFilter", "l.g.b.t"}, {"offset", 40}}).dump());
  EXPECT_EQ(empty.body, R"({"mods":[],"pagination":{"offset":40,"page_size":20,"total_count":0}})");
  EXPECT_EQ(services_.server().count("/modrinth/v2/search"), 0u);
  const json page =
      json::parse(client.call("search_modifications", search("modrinth").dump()).body);
  ASSERT_EQ(page.at("mods").size(), 2u);
  EXPECT_EQ(page.at("mods").at(1).at("name"), "Iris");
  EXPECT_EQ(page.at("pagination").at("total_count"), 2);
}

TEST_F(ProvidersE2eTest, DownloadsArriveThroughTheStoreWithTheirDependenciesAndOrigins) {
  services_.add_modrinth_project(
      "main", {version("m1", "main.jar", {{"dep", "required"}, {"dep", "required"}})});
  services_.add_modrinth_project("dep", {version("d1", "dep.jar")});
  services_.add_curseforge_project("100", {version("101", "cf-main.jar", {{"200", "required"}})});
  services_.add_curseforge_project("200", {version("201", "cf-dep.jar")});
  const auto launcher = start();
  const auto client = launcher->client();
  auto socket = events_of(*launcher);

  const auto answer = client.call("download_modification", download("modrinth", "main").dump());
  EXPECT_EQ(answer.body, R"("main.jar")");
  EXPECT_EQ(events_until_done(socket, "main"),
            (std::vector<std::string>{"downloading 0/15", "dependencies 0/1", "dependencies 1/1",
                                      R"(mods:changed "pack")", "done 0/0"}));
  EXPECT_EQ(services_.server().count("/files/dep/dep.jar"), 1u);
  const auto blob = data_dir() / "installations" / ".store" / "mods" /
                    net::http::sha1_hex("jar of main.jar").substr(0, 2) /
                    net::http::sha1_hex("jar of main.jar");
  EXPECT_TRUE(fs::equivalent(mods() / "main.jar", blob));
  const json cache = json::parse(read_file(mods() / ".mod_cache.json"));
  EXPECT_EQ(cache.at("main.jar").at("project_id"), "main");
  EXPECT_EQ(cache.at("main.jar").at("source"), "modrinth");
  EXPECT_EQ(cache.at("main.jar").at("icon_url"), "https://example.test/icon.png");
  EXPECT_EQ(cache.at("dep.jar").at("version_id"), "d1");

  EXPECT_EQ(client.call("download_modification", download("curseforge", "100").dump()).body,
            R"("cf-main.jar")");
  EXPECT_EQ(events_until_done(socket, "100"),
            (std::vector<std::string>{"dependencies 0/1", "dependencies 1/1",
                                      R"(mods:changed "pack")", "done 0/0"}));
  EXPECT_EQ(read_file(mods() / "cf-dep.jar"), "jar of cf-dep.jar");
  EXPECT_EQ(json::parse(read_file(mods() / ".mod_cache.json")).at("cf-main.jar").at("version_id"),
            "101");
}

TEST_F(ProvidersE2eTest, ADependencyListedTwoThousandTimesIsLookedUpOnce) {
  const std::vector<std::pair<std::string, std::string>> modrinth_deps(2000, {"dep", "required"});
  services_.add_modrinth_project("main", {version("m1", "main.jar", modrinth_deps)});
  services_.add_modrinth_project("dep", {version("d1", "dep.jar")});
  const std::vector<std::pair<std::string, std::string>> curseforge_deps(2000, {"200", "required"});
  services_.add_curseforge_project("100", {version("101", "cf-main.jar", curseforge_deps)});
  services_.add_curseforge_project("200", {version("201", "cf-dep.jar")});
  const auto launcher = start();
  const auto client = launcher->client();

  EXPECT_EQ(client.call("download_modification", download("modrinth", "main").dump()).body,
            R"("main.jar")");
  EXPECT_EQ(services_.server().count("/modrinth/v2/project/dep/version"), 1u);
  EXPECT_EQ(client.call("download_modification", download("curseforge", "100").dump()).body,
            R"("cf-main.jar")");
  EXPECT_EQ(services_.server().count("/curseforge/v1/mods/200/files"), 1u);
  EXPECT_EQ(read_file(mods() / "dep.jar"), "jar of dep.jar");
  EXPECT_EQ(read_file(mods() / "cf-dep.jar"), "jar of cf-dep.jar");
}

// Two versions of one mod asked for at once (two clicks, or the window and a browser tab) leave
// one of them in the folder, the one answered last, never none.
TEST_F(ProvidersE2eTest, TwoVersionsOfOneModAskedForAtOnceLeaveOneOfThem) {
  services_.add_modrinth_project("lith",
                                 {version("v2", "lithium-2.jar"), version("v1", "lithium-1.jar")});
  const auto launcher = start();
  const auto client = launcher->client();
  const auto pick = [&](const char* version_id) {
    auto args = download("modrinth", "lith");
    args["versionId"] = version_id;
    return client.call("download_modification", args.dump()).body;
  };
  for (int round = 0; round < 10; ++round) {
    std::string first;
    std::string second;
    std::thread one([&] { first = pick(round % 2 == 0 ? "v1" : "v2"); });
    std::thread two([&] { second = pick(round % 2 == 0 ? "v2" : "v1"); });
    one.join();
    two.join();
    ASSERT_TRUE(first.ends_with(".jar\"") && second.ends_with(".jar\"")) << first << second;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(mods())) {
      if (e.path().filename().string().starts_with("lithium-")) {
        left.push_back(e.path().filename().string());
      }
    }
    ASSERT_EQ(left.size(), 1u) << "round " << round << ": " << ::testing::PrintToString(left);
  }
}

TEST_F(ProvidersE2eTest, ACancelMidStreamAnswersCancelledAndLeavesNoFile) {
  services_.add_modrinth_project("slow", {version("s1", "slow.jar")});
  services_.server()
      .on("GET", "/files/slow/slow.jar")
      .reply(FakeResponse::text(200, "jar of slow.jar").stall_after(4, std::chrono::seconds(3)));
  const auto launcher = start();
  const auto client = launcher->client();
  BridgeReply answer;
  std::thread downloading(
      [&] { answer = client.call("download_modification", download("modrinth", "slow").dump()); });
  ASSERT_TRUE(eventually([&] { return services_.server().count("/files/slow/slow.jar") == 1; },
                         "the download to start"));
  EXPECT_EQ(client.call("cancel_download", R"({"id":"slow"})").body, "null");
  downloading.join();
  EXPECT_EQ(answer.body, R"("cancelled")");
  EXPECT_FALSE(fs::exists(mods() / "slow.jar"));
  for (const auto& e : fs::recursive_directory_iterator(data_dir() / "installations" / ".store"))
    EXPECT_FALSE(e.is_regular_file() && e.path().parent_path().parent_path().filename() == "mods")
        << e.path();
}

TEST_F(ProvidersE2eTest, HostileAnswersAreRefusedAndChangeNothingOnDisk) {
  auto liar = version("l1", "liar.jar");
  liar.files[0].sha1 = std::string(40, '0');
  services_.add_modrinth_project("liar", {liar});
  auto cut = version("c1", "cut.jar");
  cut.files[0].path = "/files/cut.jar";
  services_.add_modrinth_project("cut", {cut});
  services_.server()
      .on("GET", "/files/cut.jar")
      .reply(FakeResponse::text(200, "jar of cut.jar").cut_after(3));
  services_.add_modrinth_project("climb", {version("x1", "../options.txt")});
  services_.add_curseforge_project("300", {version("301", "a/b.jar")});
  services_.server()
      .on("GET", "/modrinth/v2/project/busy/version")
      .reply(FakeResponse::text(503, "first"))
      .reply(FakeResponse::text(503, "second"));
  const auto launcher = start();
  const auto client = launcher->client();
  const auto before = game_files();
  const auto text = [&](std::string source, std::string id) {
    return refusal_of(client, std::move(source), std::move(id));
  };
  EXPECT_EQ(text("modrinth", "liar"),
            "Failed to verify liar.jar: its SHA-1 is " + net::http::sha1_hex("jar of liar.jar") +
                ", the service publishes 0000000000000000000000000000000000000000");
  EXPECT_TRUE(text("modrinth", "cut").starts_with("request or response body error for url ("));
  EXPECT_EQ(text("modrinth", "climb"), R"(Invalid file name "../options.txt")");
  EXPECT_EQ(text("curseforge", "300"), R"(Invalid file name "a/b.jar")");
  EXPECT_EQ(
      text("modrinth", "x/y?z"),
      R"(Modrinth API failed: HTTP 404 Not Found — {"description":"the requested route does not exist","error":"not_found"})");
  EXPECT_EQ(services_.server().requests().back().path, "/modrinth/v2/project/x%2Fy%3Fz/version");
  EXPECT_EQ(
      text("curseforge", "404"),
      R"(CurseForge mod files failed: HTTP 404 Not Found — {"description":"the requested route does not exist","error":"not_found"})");
  EXPECT_EQ(text("modrinth", "busy"), "Modrinth API failed: HTTP 503 Service Unavailable — second");
  EXPECT_EQ(services_.server().count("/modrinth/v2/project/busy/version"), 2u);
  EXPECT_EQ(game_files(), before);
  EXPECT_FALSE(fs::exists(home() / "games" / "options.txt"));
}

TEST_F(ProvidersE2eTest, AnswersRunningPastTheirSizeOrTheCapStopThereAndLeaveNothing) {
  auto longer = version("long1", "long.jar");
  longer.files[0].path = "/files/long.jar";
  services_.add_modrinth_project("long", {longer});
  services_.server()
      .on("GET", "/files/long.jar")
      .reply(FakeResponse::endless_body(std::string(65536, 'x')));
  // Neither a size nor a digest published.
  auto unknown = version("401", "unknown.jar");
  unknown.files[0].path = "/files/unknown.jar";
  unknown.files[0].size = 0;
  unknown.files[0].without_sha1 = true;
  services_.add_curseforge_project("400", {unknown});
  services_.server()
      .on("GET", "/files/unknown.jar")
      .reply(FakeResponse::endless_body(std::string(65536, 'x')));
  const auto launcher = start();
  const auto client = launcher->client();
  const auto before = game_files();
  const auto text = [&](std::string source, std::string id) {
    return refusal_of(client, std::move(source), std::move(id));
  };
  // Past its published size: incomplete, with the bytes read when the cap stopped it.
  const std::string longer_text = text("modrinth", "long");
  EXPECT_THAT(longer_text,
              ::testing::MatchesRegex("Incomplete download: expected 15 bytes, got [0-9]+"));
  EXPECT_GT(std::stoull(longer_text.substr(longer_text.rfind(' ') + 1)), 15u);
  EXPECT_EQ(text("curseforge", "400"), "the answer passes 268435456 bytes");
  EXPECT_EQ(game_files(), before);
}

// A server that sends its head and then nothing ends the download at the stall limit (the
// request time-out, as for the game files), with the stall's text and nothing left behind.
TEST_F(ProvidersE2eTest, ADownloadThatStallsAfterItsHeadFailsAtTheStallLimit) {
  auto settings = json::parse(read_file(data_dir() / "common.json"));
  settings["network_settings"]["request_timeout"] = 1;
  write_file(data_dir() / "common.json", settings.dump());
  auto stalling = version("slow1", "slow.jar");
  stalling.files[0].path = "/files/slow.jar";
  services_.add_modrinth_project("slow", {stalling});
  services_.server()
      .on("GET", "/files/slow.jar")
      .reply(FakeResponse::text(200, "jar of slow.jar").stall_after(0, std::chrono::seconds(30)));
  const auto launcher = start();
  const auto client = launcher->client();
  const auto before = game_files();
  EXPECT_EQ(refusal_of(client, "modrinth", "slow"), "Download stalled: no data for 1000 ms");
  EXPECT_EQ(services_.server().count("/files/slow.jar"), 1u);
  EXPECT_EQ(game_files(), before);
}

}  // namespace
}  // namespace fernwick::test
