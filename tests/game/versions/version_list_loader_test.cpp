/*
 * These tests run the version list loader against a fake server and a temporary folder, and check
 * the published repository, the cache files, the log and the callbacks. Each load() builds a new
 * loader over the same folder, slot and server, so a second call in one test plays the next start
 * of the program. The usual pattern is to fill the caches with a first load, change what the
 * server answers or what a cache file holds, then load again. Results of background work are read
 * straight after load(), which relies on that call returning only once the work has ended.
 */
#include "game/versions/version_list_loader.h"

#include <atomic>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "fake_sources.h"
#include "game/versions/version_list_cache.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::game::versions {
namespace {

using namespace std::chrono_literals;
using startup_timing::StartupStage;
using test::FakeResponse;
using test::run_async;
namespace fs = std::filesystem;

// The names must match those the loader writes, because the tests look the files up by them under
// dir().
const char* const kCacheFiles[] = {"version_manifest_v2.json", "forge_versions.json",
                                   "fabric_versions.json", "optifine_versions.json",
                                   "neoforge_versions.json"};

// The wiring's callbacks capture this fixture, so a loader made here must not outlive it.
class VersionListLoaderTest : public ::testing::Test {
 protected:
  fs::path dir() const { return temp_ / ".minecraft" / "versions"; }

  std::shared_ptr<VersionListLoader> loader() {
    VersionListWiring wiring;
    wiring.lists_dir = [this] { return dir(); };
    wiring.sources = [this] { return sources_of(fake_); };
    wiring.mark_stage = [this](StartupStage stage) { stages_.push_back(stage); };
    wiring.announce_updated = [this] { ++announced_; };
    // Two delays allow two more tries after a failed first one. They are a few milliseconds so
    // that a test which goes through both stays fast.
    wiring.retry_delays = {1ms, 2ms};
    return VersionListLoader::create(std::move(wiring), slot_);
  }

  std::expected<void, VersionsError> load() { return run_async(loader()->load_version_lists()); }

  /// The records since the last clear, one "level target: text" line each.
  std::string log_text() const {
    // Skips the records before seen_, so after clear_log() a test sees only what later loads
    // wrote.
    std::string text;
    const auto records = log_.records();
    for (size_t i = seen_; i < records.size(); ++i) {
      text += records[i].level + " " + records[i].target + ": " + records[i].text + "\n";
    }
    return text;
  }
  // Nothing is deleted from the capture; only the starting index moves to its end.
  void clear_log() { seen_ = log_.records().size(); }
  /// Whether the log records appear in this order.
  bool logged_in_order(std::initializer_list<std::string_view> texts) const {
    const std::string text = log_text();
    size_t at = 0;
    for (std::string_view t : texts) {
      // The search resumes at the start of the previous match, not after it. Other lines may lie
      // between the texts, but the same text given twice would match one single line.
      at = text.find(t, at);
      if (at == std::string::npos) return false;
    }
    return true;
  }

  void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // following load sees the whole file. Binary mode keeps the bytes as given, which matters
    // where a test expects an error column.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  test::TempFolder temp_;
  test::FakeVersionServer fake_{kSourcesFolder};
  VersionRepositorySlot slot_;
  std::vector<StartupStage> stages_;
  std::atomic<int> announced_ = 0;
  test::LogCapture log_;
  // Index of the first log record that log_text() returns; 0 means all of them.
  size_t seen_ = 0;
};

TEST_F(VersionListLoaderTest, AnEmptyFolderWaitsForTheFetchAndGetsEveryCacheFile) {
  ASSERT_TRUE(load().has_value());
  const auto repository = slot_.current();
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(repository->minecraft_versions.latest.release, "1.21.1");
  EXPECT_EQ(repository->minecraft_versions.versions.size(), 4u);
  // Entries come in text order, which puts 1.7.10 after 1.21.1. The latest build need not be in
  // all_versions: 1.20.1 has 47.3.0 there but lists only 47.2.0 and 47.1.0. A game version without
  // builds keeps an entry with a null recommended and an empty latest.
  EXPECT_EQ(
      serde::to_json(repository->forge_versions),
      R"([{"minecraft_version":"1.20.1","recommended":"47.2.0","latest":"47.3.0","all_versions":["47.2.0","47.1.0"]},)"
      R"({"minecraft_version":"1.21.1","recommended":null,"latest":"","all_versions":[]},)"
      R"({"minecraft_version":"1.7.10","recommended":"10.13.4.1614","latest":"10.13.4.1614","all_versions":["10.13.4.1614"]}])");
  EXPECT_EQ(repository->fabric_versions.size(), 3u);
  EXPECT_EQ(repository->optifine_versions.size(), 3u);
  EXPECT_EQ(repository->neoforge_versions,
            (std::vector<std::string>{"20.2.3-beta", "21.1.1", "21.1.10", "21.1.77"}));
  for (const char* name : kCacheFiles) {
    ASSERT_TRUE(fs::exists(dir() / name)) << name;
    const std::string bytes = test::read_file(dir() / name);
    // The caches are compact JSON: no line breaks here, and no space after a comma in the next
    // check.
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << name;
    EXPECT_EQ(bytes.find(", "), std::string::npos) << name;
  }
  EXPECT_EQ(test::read_file(dir() / "neoforge_versions.json"),
            R"(["20.2.3-beta","21.1.1","21.1.10","21.1.77"])");
  // Read back, the cached game list equals the published one, so a later start from the cache
  // loses nothing.
  EXPECT_EQ(
      serde::from_json<MinecraftVersionList>(test::read_file(dir() / "version_manifest_v2.json")),
      repository->minecraft_versions);
  EXPECT_TRUE(logged_in_order({"Start initialize VersionsRepository!",
                               "Loaded 4 versions minecraft!", "Loaded forge all versions!",
                               "Loaded 3 versions forge!", "Loaded 3 versions optifine!",
                               "Loaded 4 versions neoforge!", "VersionsRepository initialized!"}))
      << log_text();
  // The whole vector is compared, so each stage is marked once, and the fetched lists are reported
  // before they are reported as saved.
  EXPECT_EQ(stages_, (std::vector<StartupStage>{StartupStage::kVersionsRepoFetched,
                                                StartupStage::kVersionsRepoPersisted}));
  // No background refresh after a fetched start.
  EXPECT_EQ(fake_.server().count(test::FakeVersionServer::kGameList), 1u);
  // The announcement belongs to lists that arrive after load() has given its answer. Here the
  // answer already carried them.
  EXPECT_EQ(announced_, 0);
}

TEST_F(VersionListLoaderTest, ASecondStartServesTheCacheAndRefreshesOnceInTheBackground) {
  ASSERT_TRUE(load().has_value());
  // Taken before the second start, to tell later whether that start rewrote the file.
  const auto written = fs::last_write_time(dir() / "forge_versions.json");
  // The caches alone serve the start even when the service has moved on meanwhile.
  fake_.server()
      .on("GET", test::FakeVersionServer::kFabricGames)
      .reply(FakeResponse::text(200, R"([{"version":"1.21.2","stable":true}])"));
  // Without this the "Start initialize" and "initialized" lines of the first start would still be
  // in the searched text.
  clear_log();
  ASSERT_TRUE(load().has_value());
  EXPECT_TRUE(
      logged_in_order({"Serving cached version lists; refreshing in background",
                       "Start initialize VersionsRepository!", "VersionsRepository initialized!"}))
      << log_text();
  // The count covers both starts: one request from the first load and one from the background
  // refresh of the second.
  EXPECT_EQ(fake_.server().count(test::FakeVersionServer::kGameList), 2u);
  // The slot first held the cached three Fabric versions. The refresh has since replaced them with
  // the single new one and announced it once.
  EXPECT_EQ(slot_.current()->fabric_versions, (std::vector<FabricVersion>{{"1.21.2", true}}));
  EXPECT_EQ(announced_, 1);
  // Unchanged lists leave their files alone.
  EXPECT_EQ(fs::last_write_time(dir() / "forge_versions.json"), written);
  EXPECT_EQ(test::read_file(dir() / "fabric_versions.json"),
            R"([{"version":"1.21.2","stable":true}])");
}

TEST_F(VersionListLoaderTest, AStartWithTheServicesDownServesTheCacheAndLogsTheFailure) {
  ASSERT_TRUE(load().has_value());
  // The promotions path is not overridden here, so the Forge list must count as failed when its
  // index alone is down.
  for (const char* path :
       {test::FakeVersionServer::kGameList, test::FakeVersionServer::kForgeIndex,
        test::FakeVersionServer::kFabricGames, test::FakeVersionServer::kOptifine,
        test::FakeVersionServer::kNeoforge}) {
    fake_.server().on("GET", path).reply(FakeResponse::text(503, "down"));
  }
  // Kept to show afterwards that the 503 answer left the file as it was.
  const std::string cached_manifest = test::read_file(dir() / "version_manifest_v2.json");
  ASSERT_TRUE(load().has_value());
  // The counts are those of the first start, so a failed refresh does not empty the lists in the
  // slot.
  EXPECT_EQ(slot_.current()->forge_versions.size(), 3u);
  EXPECT_EQ(slot_.current()->neoforge_versions.size(), 4u);
  const std::string text = log_text();
  EXPECT_NE(text.find("warning Fernwick::api::version_list_repository: Error loading manifest: "
                      "Version manifest failed: HTTP 503 Service Unavailable — down"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find(
          "warning Fernwick::api::version_list_repository: Error: Failed to get forge versions"),
      std::string::npos);
  EXPECT_NE(text.find("warning Fernwick::api::version_list_repository: Error loading Fabric "
                      "versions: Version manifest failed: HTTP 503"),
            std::string::npos);
  // This message names no list. Searching for "Error: Version" right after the target keeps the
  // "Error loading manifest" and "Error loading Fabric versions" lines from matching it by
  // accident.
  EXPECT_NE(text.find("warning Fernwick::api::version_list_repository: Error: Version manifest "
                      "failed: HTTP 503"),
            std::string::npos);
  EXPECT_NE(text.find("warning Fernwick::api::version_list_repository: Error loading NeoForge "
                      "metadata: Status"),
            std::string::npos)
      << text;
  // An error answer is never cached.
  EXPECT_EQ(test::read_file(dir() / "version_manifest_v2.json"), cached_manifest);
}

// A portal or a broken proxy answers 200 with a page of its own: no list may replace its cache
// with what such a page holds (NeoForge's metadata is XML, so a well-formed page parses as XML).
TEST_F(VersionListLoaderTest, AnHtmlPageAnsweredWith200KeepsEveryCache) {
  ASSERT_TRUE(load().has_value());
  std::map<std::string, std::string> cached;
  // Copies of the good files, compared byte for byte after the second start.
  for (const char* name : kCacheFiles) cached[name] = test::read_file(dir() / name);
  for (const char* path :
       {test::FakeVersionServer::kGameList, test::FakeVersionServer::kForgeIndex,
        test::FakeVersionServer::kForgePromotions, test::FakeVersionServer::kFabricGames,
        test::FakeVersionServer::kOptifine, test::FakeVersionServer::kNeoforge}) {
    FakeResponse page = FakeResponse::text(
        200, "<html><head><title>Sign in</title></head><body><p>Sign in to the network</p>"
             "</body></html>");
    fake_.server().on("GET", path).reply(std::move(page.with_header("Content-Type", "text/html")));
  }
  // Succeeds because the caches answer the start; the pages only reach the refresh behind it.
  ASSERT_TRUE(load().has_value());
  for (const char* name : kCacheFiles)
    EXPECT_EQ(test::read_file(dir() / name), cached[name]) << name;
  // The lists in memory must survive too, not only the files.
  EXPECT_EQ(slot_.current()->neoforge_versions.size(), 4u);
  EXPECT_EQ(slot_.current()->forge_versions.size(), 3u);
  EXPECT_NE(log_text().find("Error loading NeoForge metadata: "), std::string::npos) << log_text();
}

TEST_F(VersionListLoaderTest, AFirstStartWithoutNetworkGetsTheListsOnceTheServicesComeUp) {
  // The replies are used up in order, one per request. The first try loses its connection and,
  // with no cache to fall back on, makes load() fail. The first retry gets the 500 and the second
  // gets the real list, which makes the three requests counted below.
  fake_.server()
      .on("GET", test::FakeVersionServer::kGameList)
      .reply(FakeResponse::drop())
      .reply(FakeResponse::text(500, "still starting"))
      .reply(FakeResponse::file(FERNWICK_TEST_DATA "/data/sources/version_manifest_v2.json"));
  const auto loaded = load();  // returns once the retry in the background has succeeded
  // The error is that of the first try. The later success cannot change the result, so it shows
  // only through the slot and the announcement.
  ASSERT_FALSE(loaded.has_value());
  EXPECT_STREQ(loaded.error().what(), "Minecraft version manifest is unavailable and not cached");
  ASSERT_NE(slot_.current(), nullptr);
  EXPECT_EQ(slot_.current()->minecraft_versions.latest.release, "1.21.1");
  EXPECT_EQ(announced_, 1);
  EXPECT_EQ(fake_.server().count(test::FakeVersionServer::kGameList), 3u);
  EXPECT_NE(log_text().find("Background version refresh failed: Minecraft version manifest is "
                            "unavailable and not cached"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir() / "version_manifest_v2.json"));
}

TEST_F(VersionListLoaderTest, UnreadableCachesAreWarnedAboutAndAbsent) {
  // The object is complete and valid up to column 55. The stray x at column 57 alone makes the
  // file unreadable, so a cache with extra text after its JSON is refused as a whole.
  write(dir() / "version_manifest_v2.json",
        R"({"latest":{"release":"1","snapshot":"2"},"versions":[]} x)");
  ASSERT_TRUE(load().has_value());  // the corrupt game list takes the fetch path
  EXPECT_NE(log_text().find("Cached " + (dir() / "version_manifest_v2.json").string() +
                            " is unreadable: trailing characters at line 1 column 57"),
            std::string::npos)
      << log_text();
  EXPECT_EQ(announced_, 0);

  // Valid JSON of the wrong shape: the entry lacks a required field. The game list cache is
  // readable again after the fetch above, so this start takes the cached path.
  write(dir() / "forge_versions.json", "[{}]");
  fake_.server().on("GET", test::FakeVersionServer::kGameList).reply(FakeResponse::drop());
  // With the game list request dropped, this can only succeed from the cache. One unreadable list
  // besides the game list does not fail the start.
  ASSERT_TRUE(load().has_value());
  EXPECT_NE(log_text().find("forge_versions.json is unreadable: missing field `minecraft_version`"),
            std::string::npos);
}

TEST_F(VersionListLoaderTest, ACacheThatCannotBeWrittenIsAWarningAndTheListsArePublished) {
  fs::create_directories(dir().parent_path());
  // Puts a plain file at the path of the folder itself, so no cache file can be created below it.
  write(dir(), "a file where the folder should be");
  // A failed write costs only the cache: the load still succeeds and the fetched lists are
  // published.
  ASSERT_TRUE(load().has_value());
  ASSERT_NE(slot_.current(), nullptr);
  EXPECT_EQ(slot_.current()->fabric_versions.size(), 3u);
  EXPECT_NE(log_text().find("warning Fernwick::api::version_list_repository: Failed to cache " +
                            (dir() / "version_manifest_v2.json").string()),
            std::string::npos)
      << log_text();
}

}  // namespace
}  // namespace fernwick::game::versions
