#include "content/modpacks/pack_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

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
    const auto name = path.substr(path.find_last_of('/') + 1);
    server_.on("GET", "/files/" + name).reply(FakeResponse::text(200, bytes));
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
    archive_entries.insert(archive_entries.begin(), {"modrinth.index.json", "{}"});
    test::write_zip(archive, archive_entries);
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
  std::string outcome(PackDownload download) {
    try {
      test::run_async(download_modpack_files(std::move(download), context()));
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
              std::lock_guard lock(mutex_);
              phases_.push_back(p.phase + " " + std::to_string(p.current) + "/" +
                                std::to_string(p.total));
            }};
  }

  test::TempFolder base_{"fernwick-pack-download"};
  fs::path game_ = base_ / "instances" / "inst";
  store::ContentStores stores_{base_ / "data"};
  test::FakeHttpServer server_;
  cancellation::CancelSender cancel_;
  std::mutex mutex_;
  std::vector<std::string> phases_;
};

TEST_F(PackDownloadTest, FilesThenOverridesInOrderThroughTheStore) {
  auto download = pack({served("mods/a.jar", "jar a"), served("mods/b.jar", "jar b"),
                        served("resourcepacks/p.zip", "pack p")},
                       {{"overrides/config/a.toml", "from overrides"},
                        {"overrides/options.txt", "lang:en"},
                        {"client-overrides/config/a.toml", "from client-overrides"},
                        {"overrides/mods/b.jar", "override b"},
                        {"other/ignored.txt", "x"}});
  ASSERT_EQ(outcome(std::move(download)), "ok");
  EXPECT_EQ(files_below(game_),
            (std::map<std::string, std::string>{{"config/a.toml", "from client-overrides"},
                                                {"mods/a.jar", "jar a"},
                                                {"mods/b.jar", "override b"},
                                                {"options.txt", "lang:en"},
                                                {"resourcepacks/p.zip", "pack p"}}));
  // The mods are links to blobs of the shared store.
  EXPECT_GT(fs::hard_link_count(game_ / "mods" / "a.jar"), 1U);
  std::lock_guard lock(mutex_);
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
  EXPECT_FALSE(fs::exists(game_ / "options.txt"));
  for (const auto& [name, bytes] : files_below(game_)) EXPECT_EQ(name, "mods/a.jar");
}

TEST_F(PackDownloadTest, HostileOverrideRefusesThePackBeforeAnythingIsFetched) {
  for (const std::string hostile :
       {"overrides/../../x", "overrides//etc/x", "overrides/C:/x", "overrides\\..\\..\\x"}) {
    auto download = pack({served("mods/a.jar", "jar a")}, {{hostile, "evil"}});
    // The archive reader may give "\\" back as "/"; either way the entry is named.
    EXPECT_THAT(outcome(std::move(download)), StartsWith("Invalid path in modpack: overrides"));
    EXPECT_THAT(files_below(game_), IsEmpty()) << hostile;
    EXPECT_THAT(files_below(base_ / "x"), IsEmpty());
  }
  EXPECT_EQ(server_.count(), 0U);
}

TEST_F(PackDownloadTest, OverrideOverTheCapLeavesNothing) {
  auto download =
      pack({}, {{"overrides/small.txt", "ok"}, {"overrides/bomb.bin", std::string(1 << 20, '\0')}});
  download.limits.max_entry_size = 64 * 1024;
  EXPECT_EQ(outcome(std::move(download)),
            "Failed to write modpack override overrides/bomb.bin: larger than 65536 bytes");
  EXPECT_EQ(files_below(game_), (std::map<std::string, std::string>{{"small.txt", "ok"}}));
}

TEST_F(PackDownloadTest, CancelStopsEveryDownloadWithoutLeftovers) {
  server_.on("GET", "/files/slow.jar")
      .reply(FakeResponse::text(200, std::string(4096, 'x'))
                 .stall_after(100, std::chrono::seconds(30)));
  auto slow = served("mods/slow.jar", std::string(4096, 'x'));
  server_.on("GET", "/files/slow.jar")
      .reply(FakeResponse::text(200, std::string(4096, 'x'))
                 .stall_after(100, std::chrono::seconds(30)));
  auto download = pack({slow}, {});
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel_.trip();
  });
  EXPECT_EQ(outcome(std::move(download)), "cancelled");
  canceller.join();
  EXPECT_THAT(files_below(game_), IsEmpty());
}

}  // namespace
}  // namespace fernwick::content::modpacks
