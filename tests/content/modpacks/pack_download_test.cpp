/*
 * Exercises download_modpack_files by itself, from a list of resolved files and an archive to a
 * filled game folder. served() puts bytes on the loopback server and describes them as a pack
 * file, pack() writes the archive with its overrides and bundles the request, and outcome() runs
 * it and returns "ok" or the failure text. Progress comes back through the emit callback of
 * context(), which fills phases_ and items_ under mutex_. The tests pin an order: override entries
 * are checked first, then the files are fetched, then the overrides are written over them.
 */
#include "content/modpacks/pack_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "cancellation/cancel_token.h"
#include "store/content_stores.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/zip_builder.h"

namespace fernwick::content::modpacks {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::ZipMember;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Every file below the folder (temporaries included), by relative path.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> found;
  // An absent folder counts as empty; the directory iterator would throw on it, and several tests
  // ask about a game folder that was never created.
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      found[entry.path().lexically_relative(folder).generic_string()] =
          test::read_file(entry.path());
  }
  return found;
}

class PackDownloadTest : public ::testing::Test {
 protected:
  // A pack file served at /files/{name} with its SHA-1 as the pack publishes it.
  ResolvedPackFile served(const std::string& path, const std::string& bytes,
                          std::optional<std::string> published_sha1 = std::nullopt) {
    // "mods/a.jar" gives "a.jar". Without a slash find_last_of returns npos, and npos + 1 wraps to
    // 0, so the whole path is the name. Two files with the same last segment would share one
    // route.
    const auto name = path.substr(path.find_last_of('/') + 1);
    server_.on("GET", "/files/" + name).reply(FakeResponse::text(200, bytes));
    // Size and digest are taken from the served bytes, so the file passes its checks unless a test
    // hands in another hash. The size stays right even then, which leaves the hash as the sole
    // mismatch.
    return {
        .path = path,
        .relative = fs::path(path),
        .name = name,
        .url = server_.url("/files/" + name),
        .source = "modrinth",
        .size = bytes.size(),
        .digest = providers::PublishedDigest{providers::DigestAlgorithm::kSha1,
                                             published_sha1.value_or(net::http::sha1_hex(bytes))}};
  }
  PackDownload pack(std::vector<ResolvedPackFile> files, std::vector<ZipMember> archive_entries) {
    const auto archive = base_ / "modpack.archive";
    // The index can be an empty object because the files are passed in already resolved; the
    // archive is needed here for its overrides.
    archive_entries.insert(archive_entries.begin(), {"modrinth.index.json", "{}"});
    test::write_zip(archive, archive_entries);
    // The order of override_folders matters: they are unpacked one after the other, so on the same
    // path client-overrides wins over overrides.
    return {.archive = archive,
            .files = std::move(files),
            .override_folders = {"overrides", "client-overrides"},
            .game_dir = game_,
            .progress_id = "pack",
            .installation_id = "inst",
            .name = "Pack",
            .cancel = cancel_.token(),
            .concurrency = 3};
  }
  // skipped_ is filled on success alone; after a failure it keeps its old content.
  std::string outcome(PackDownload download) {
    try {
      skipped_ = test::run_async(download_modpack_files(std::move(download), context()));
      return "ok";
    } catch (const std::exception& failure) {
      return failure.what();
    }
  }
  providers::DownloadContext context() {
    return {.client = net::http::HttpClient(),
            .stores = &stores_,
            .link_resources = true,
            .emit = [this](const providers::ModDownloadProgress& p) {
              // Up to three downloads run at a time, so events may come from more than one thread.
              // Tests take the same lock before they read the lists.
              std::lock_guard lock(mutex_);
              phases_.push_back(p.phase + " " + std::to_string(p.current) + "/" +
                                std::to_string(p.total));
              items_.push_back(std::to_string(p.current) + " " + p.current_item.value_or("-"));
            }};
  }

  // Declared first, so it is there before the store and the paths built from it and is destroyed
  // after them. Game folder and store share this one root, hence one file system, which hard links
  // need.
  test::TempFolder base_{"fernwick-pack-download"};
  fs::path game_ = base_ / "instances" / "inst";
  store::ContentStores stores_{base_ / "data"};
  test::FakeHttpServer server_;
  cancellation::CancelSender cancel_;
  std::mutex mutex_;
  std::vector<std::string> phases_;
  std::vector<std::string> items_;  // "current item" of each event, "-" for none
  std::vector<SkippedPackFile> skipped_;
};

TEST_F(PackDownloadTest, FilesThenOverridesInOrderThroughTheStore) {
  // b.jar comes both as a download and as an override, and a.toml from both override folders, so
  // each order of writing leaves different bytes. The entry under other/ belongs to no override
  // folder and must not be unpacked.
  auto download = pack({served("mods/a.jar", "jar a"), served("mods/b.jar", "jar b"),
                        served("resourcepacks/p.zip", "pack p")},
                       {{"overrides/config/a.toml", "from overrides"},
                        {"overrides/options.txt", "lang:en"},
                        {"client-overrides/config/a.toml", "from client-overrides"},
                        {"overrides/mods/b.jar", "override b"},
                        {"other/ignored.txt", "x"}});
  ASSERT_EQ(outcome(std::move(download)), "ok");
  auto files = files_below(game_);
  // The cache file is a by-product with contents of its own, so its presence is checked and it is
  // then taken out of the exact comparison.
  ASSERT_TRUE(files.contains("mods/.mod_cache.json"));
  files.erase("mods/.mod_cache.json");
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"config/a.toml", "from client-overrides"},
                                                       {"mods/a.jar", "jar a"},
                                                       {"mods/b.jar", "override b"},
                                                       {"options.txt", "lang:en"},
                                                       {"resourcepacks/p.zip", "pack p"}}));
  // The mods are links to blobs of the shared store.
  EXPECT_GT(fs::hard_link_count(game_ / "mods" / "a.jar"), 1U);
  std::lock_guard lock(mutex_);
  // The total counts the three pack files; the five archive entries beside them do not raise it.
  EXPECT_EQ(phases_.front(), "installing_mods 0/3");
  EXPECT_EQ(phases_.back(), "installing_mods 3/3");
}

TEST_F(PackDownloadTest, WrongHashFailsAndLeavesNoPartialFile) {
  auto download = pack(
      {served("mods/a.jar", "jar a"), served("mods/bad.jar", "tampered", std::string(40, '0'))},
      {{"overrides/options.txt", "lang:en"}});
  EXPECT_THAT(outcome(std::move(download)),
              StartsWith("Failed to download modpack file mods/bad.jar: "));
  EXPECT_FALSE(fs::exists(game_ / "mods" / "bad.jar"));
  // The archive does hold this override, so its absence shows that overrides are not written once
  // a file has failed.
  EXPECT_FALSE(fs::exists(game_ / "options.txt"));
  // a.jar may or may not have been finished when bad.jar failed, as they download side by side.
  // The loop accepts both outcomes and nothing else, temporaries included.
  for (const auto& [name, bytes] : files_below(game_)) EXPECT_EQ(name, "mods/a.jar");
}

TEST_F(PackDownloadTest, HostileOverrideRefusesThePackBeforeAnythingIsFetched) {
  for (const std::string hostile :
       {"overrides/../../x", "overrides//etc/x", "overrides/C:/x", "overrides\\..\\..\\x"}) {
    auto download = pack({served("mods/a.jar", "jar a")}, {{hostile, "evil"}});
    // The archive reader may give "\\" back as "/"; either way the entry is named.
    EXPECT_THAT(outcome(std::move(download)), StartsWith("Invalid path in modpack: overrides"));
    EXPECT_THAT(files_below(game_), IsEmpty()) << hostile;
    // game_ is base_/instances/inst, so "../../x" from there would come out at base_/x.
    EXPECT_THAT(files_below(base_ / "x"), IsEmpty());
  }
  // Without a path count() covers the whole server, so not even the harmless a.jar was requested
  // in the four rounds.
  EXPECT_EQ(server_.count(), 0U);
}

// Overrides over their budget are refused on the sizes the archive declares, before any pack
// file is fetched or any override written.
TEST_F(PackDownloadTest, OverridesOverTheBudgetAreRefusedBeforeAnythingIsWritten) {
  // One row of the table. refusal is the beginning of the expected message, not necessarily its
  // full text.
  struct Case {
    std::string name;
    std::vector<ZipMember> entries;
    std::uint64_t max_entry_size;
    std::uint64_t max_total_size;
    std::string refusal;
  };
  // 100000 bytes of pseudo-random noise that hardly compress, so the total limit is what refuses
  // them and not the check on the compression ratio.
  const std::string noise = [] {
    std::string bytes;
    // The counter is unsigned and wraps by definition, so the bytes are the same on every run.
    // They are taken from the upper half because the low bits of such a generator repeat quickly.
    for (std::uint32_t i = 0; bytes.size() < 100'000; i = i * 1103515245u + 12345u)
      bytes += static_cast<char>(i >> 16);
    return bytes;
  }();
  // Together with the entries pushed below this makes 70 * 1048576 + 2 = 73400322 bytes, the
  // figure in the third refusal.
  std::vector<ZipMember> many_small{{"overrides/small.txt", "ok"}};
  // Each small enough to be exempt from the ratio check on its own, 70 MiB of zeros in all.
  for (int i = 0; i < 70; ++i)
    many_small.push_back({.name = "overrides/z" + std::to_string(i), .zeros = 1 << 20});
  const OverrideLimits defaults;
  // Each case trips one limit: 1048576 bytes against 65536 for a single entry; 3 * 100000 + 2
  // against 250000 in total, where two noise files would still fit; and zeros that stay within the
  // default sizes but are refused for what they unpack from.
  const std::vector<Case> cases = {
      {"one entry over its cap",
       {{"overrides/small.txt", "ok"}, {"overrides/bomb.bin", std::string(1 << 20, '\0')}},
       64 * 1024,
       defaults.max_total_size,
       "The modpack's overrides are refused: The archive entry overrides/bomb.bin unpacks to "
       "1048576 bytes, more than the 65536 allowed for one entry"},
      {"all together over the cap",
       {{"overrides/small.txt", "ok"},
        {"overrides/a.bin", noise},
        {"overrides/b.bin", noise},
        {"overrides/c.bin", noise}},
       defaults.max_entry_size,
       250'000,
       "The modpack's overrides are refused: The archive unpacks to more than the 250000 bytes "
       "allowed"},
      {"many small zeros", many_small, defaults.max_entry_size, defaults.max_total_size,
       "The modpack's overrides are refused: The archive unpacks to 73400322 bytes from "},
  };
  // The names bind by position, so they have to follow the order of the fields in Case.
  for (const auto& [name, entries, max_entry_size, max_total_size, refusal] : cases) {
    auto download = pack({served("mods/a.jar", "jar a")}, entries);
    download.limits.max_entry_size = max_entry_size;
    download.limits.max_total_size = max_total_size;
    EXPECT_THAT(outcome(std::move(download)), StartsWith(refusal)) << name;
    EXPECT_THAT(files_below(game_), IsEmpty()) << name;
  }
  EXPECT_EQ(server_.count(), 0U);
}

TEST_F(PackDownloadTest, CancelStopsEveryDownloadWithoutLeftovers) {
  server_.on("GET", "/files/slow.jar")
      .reply(FakeResponse::text(200, std::string(4096, 'x'))
                 .stall_after(100, std::chrono::seconds(30)));
  auto slow = served("mods/slow.jar", std::string(4096, 'x'));
  // served() has just given this route a reply that ends at once, so the stalling one is
  // registered again after it. It sends 100 of the 4096 bytes and holds the rest for 30 seconds,
  // so the cancel lands in the middle of a body.
  server_.on("GET", "/files/slow.jar")
      .reply(FakeResponse::text(200, std::string(4096, 'x'))
                 .stall_after(100, std::chrono::seconds(30)));
  auto download = pack({slow}, {});
  // outcome() blocks this thread until the download ends, so the cancel has to come from another
  // one. The pause lets the transfer get going first.
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel_.trip();
  });
  EXPECT_EQ(outcome(std::move(download)), "cancelled");
  // A std::thread destroyed while joinable ends the process. The check above is an EXPECT, so a
  // wrong outcome still reaches this join.
  canceller.join();
  EXPECT_THAT(files_below(game_), IsEmpty());
}

TEST_F(PackDownloadTest, EachFileSendsItsStartAndItsCompletion) {
  auto download = pack(
      {served("mods/a.jar", "jar a"), served("mods/b.jar", "jar b"), served("config/c.toml", "c")},
      {});
  // One file at a time makes the order of events certain; with more, starts and completions would
  // interleave.
  download.concurrency = 1;
  ASSERT_EQ(outcome(std::move(download)), "ok");
  std::lock_guard lock(mutex_);
  // The opening event comes first. Then a file's start carries the count so far and its name, and
  // its completion the raised count without a name: "0 a.jar", then "1 -".
  EXPECT_THAT(items_, ElementsAre("0 -", "0 a.jar", "1 -", "1 b.jar", "2 -", "2 c.toml", "3 -"));
}

TEST_F(PackDownloadTest, PackModsGetTheirOriginInTheModsCache) {
  // A real jar: what the cache shows of it is read from its own metadata.
  const auto jar = base_ / "a.jar";
  test::write_zip(jar, {{"fabric.mod.json",
                         R"({"schemaVersion":1,"id":"alpha","name":"Alpha","version":"1.2.3"})"}});
  const auto jar_bytes = test::read_file(jar);
  auto a = served("mods/a.jar", jar_bytes);
  a.project_id = "P-a";
  a.version_id = "V-a";
  // This jar and the one in config carry a project id like the others, so it is their place, not
  // missing data, that keeps them out of the cache.
  auto deep = served("mods/sub/deep.jar", "deep");
  deep.project_id = "P-deep";
  auto config = served("config/x.jar", "x");
  config.project_id = "P-x";
  // Its bytes are plain text and not a ZIP, so there is no metadata to read a name from.
  auto cf = served("mods/cf.jar", "jar cf");
  cf.source = "curseforge";
  cf.project_id = "238222";
  cf.version_id = "2803400";
  // The player's own jar beside them keeps its entry as it was.
  test::write_file(game_ / "mods" / ".mod_cache.json",
                   R"({"mine.jar":{"name":"Mine","version":"1","filesize":4,"modified_at":1}})");
  ASSERT_EQ(outcome(pack({a, deep, config, cf}, {})), "ok");

  const auto cache = nlohmann::json::parse(test::read_file(game_ / "mods" / ".mod_cache.json"));
  EXPECT_EQ(cache.at("a.jar").at("source"), "modrinth");
  EXPECT_EQ(cache.at("a.jar").at("project_id"), "P-a");
  EXPECT_EQ(cache.at("a.jar").at("version_id"), "V-a");
  EXPECT_EQ(cache.at("a.jar").at("filesize"), jar_bytes.size());
  EXPECT_EQ(cache.at("a.jar").at("name"), "Alpha");
  EXPECT_EQ(cache.at("a.jar").at("version"), "1.2.3");
  EXPECT_EQ(cache.at("cf.jar").at("name"), "cf") << "a jar without metadata is named by its file";
  EXPECT_EQ(cache.at("cf.jar").at("source"), "curseforge");
  EXPECT_EQ(cache.at("cf.jar").at("project_id"), "238222");
  EXPECT_EQ(cache.at("mine.jar").at("name"), "Mine");
  // a.jar, cf.jar and the player's mine.jar; the update merges into the existing cache instead of
  // replacing it.
  EXPECT_EQ(cache.size(), 3U);  // only jars directly in mods
  EXPECT_FALSE(fs::exists(game_ / "mods" / "sub" / ".mod_cache.json"));
}

TEST_F(PackDownloadTest, AFileInPlaceIsKeptOnlyWithThePublishedBytes) {
  auto kept = served("mods/kept.jar", "jar kept");
  auto stale = served("mods/stale.jar", "jar stale");
  auto unknown = served("mods/unknown.jar", "jar unknown");
  // With neither digest nor size there is no proof that the file in place is the right one.
  unknown.digest.reset();
  unknown.size = 0;  // nothing published to compare with: fetched again
  test::write_file(game_ / "mods" / "kept.jar", "jar kept");
  test::write_file(game_ / "mods" / "stale.jar", "jar STALE");  // same size, other bytes
  test::write_file(game_ / "mods" / "unknown.jar", "old");
  ASSERT_EQ(outcome(pack({kept, stale, unknown}, {})), "ok");
  // No request at all: the bytes on disk already match the published hash.
  EXPECT_EQ(server_.count("/files/kept.jar"), 0U);
  // The size agrees here, so only comparing the hash reveals that the file is stale.
  EXPECT_EQ(server_.count("/files/stale.jar"), 1U);
  EXPECT_EQ(server_.count("/files/unknown.jar"), 1U);
  EXPECT_EQ(test::read_file(game_ / "mods" / "stale.jar"), "jar stale");
  EXPECT_EQ(test::read_file(game_ / "mods" / "unknown.jar"), "jar unknown");
  std::lock_guard lock(mutex_);
  // The kept file counts as done as well, otherwise the progress would stop at 2/3.
  EXPECT_EQ(phases_.back(), "installing_mods 3/3");
}

TEST_F(PackDownloadTest, FilesWithoutAddressAreCountedAndSkipped) {
  auto restricted = served("mods/restricted.jar", "r");
  restricted.url.reset();
  restricted.source = "curseforge";
  // The source and this id together make up the address in the restricted text. The bare file
  // below keeps the default source and has no project id, so it is reported without one.
  restricted.project_id = "306612";
  restricted.name = "Restricted Mod";
  auto bare = served("mods/bare.jar", "b");
  bare.url.reset();
  ASSERT_EQ(outcome(pack({served("mods/a.jar", "jar a"), restricted, bare},
                         {{"overrides/options.txt", "lang:en"}})),
            "ok");
  // The skipped files come back in the order the pack lists them, under the name each one carries.
  EXPECT_THAT(
      skipped_,
      ElementsAre(
          SkippedPackFile{.name = "Restricted Mod",
                          .path = "mods/restricted.jar",
                          .restricted =
                              "CURSEFORGE_RESTRICTED:https://www.curseforge.com/minecraft/mc-mods/"
                              "306612"},
          SkippedPackFile{.name = "bare.jar", .path = "mods/bare.jar"}));
  EXPECT_FALSE(fs::exists(game_ / "mods" / "restricted.jar"));
  EXPECT_EQ(test::read_file(game_ / "mods" / "a.jar"), "jar a");
  EXPECT_EQ(test::read_file(game_ / "options.txt"), "lang:en");
  std::lock_guard lock(mutex_);
  // Skipped files count towards the total too, so the progress still reaches its end.
  EXPECT_EQ(phases_.back(), "installing_mods 3/3");
}

}  // namespace
}  // namespace fernwick::content::modpacks
