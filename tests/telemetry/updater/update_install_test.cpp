/*
 * Runs download_and_install from the release check to the replaced file, against a fake server and
 * a real minisign signer. UpdateWorld sets up a working update, and each failure test changes one
 * thing about the offer, the served file or the config before installing. A refused update must
 * leave the old AppImage as it was, with nothing else in its folder. Tests take their config from
 * the world, so the world has to stay alive until the install has finished.
 */
#include "telemetry/updater/update_install.h"

#include <mutex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "net/http/host_map.h"
#include "serde/json.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/minisign_cli.h"
#include "support/run_async.h"

namespace fernwick::telemetry::updater {
namespace {

namespace fs = std::filesystem;
using test::FakeHttpServer;
using test::FakeResponse;

constexpr std::string_view kCheckPath =
    "/api/v1/updater/public/new-updater/check/stable/linux/x86_64/2.0.7";

// An update server offering 2.1.0 of a fake AppImage signed by Debian's minisign (its trusted
// comment naming the version, as the release signer writes it), and the installed AppImage it
// replaces.
struct UpdateWorld {
  // The folder comes first because the signer and the installed path are built from it.
  test::TempFolder folder;
  test::MinisignCli signer{folder.path()};
  FakeHttpServer server;
  fs::path installed = folder / "apps" / "Fernwick.AppImage";
  // Over 200,000 bytes, which is far above the 1000-byte limit and the 1000-byte stall point used
  // by the failure cases.
  std::string update = test::fake_appimage(std::string(200000, 'n') + "new launcher");
  // Guards progress, which the config's callback fills while an install runs.
  std::mutex mutex;
  std::vector<UpdateProgress> progress;

  UpdateWorld() {
    test::write_file(installed, "old launcher");
    // Set explicitly, so the later check for 0755 does not depend on the umask of the test run.
    fs::permissions(installed, fs::perms(0755));
    test::write_file(folder / "update.AppImage", update);
    // The update file must already be written at this point, since the signer reads it from disk.
    offer(sign(folder / "update.AppImage"));
    server.on("GET", "/files/Fernwick-2.1.0.AppImage").reply(FakeResponse::text(200, update));
  }

  // Writes tab-separated fields with the version last. Passing another version gives a signature
  // that is valid for the file but names a different release.
  std::string sign(const fs::path& file, std::string_view version = "2.1.0") const {
    return signer.sign(file, false,
                       fmt::format("timestamp:1766000000\tfile:{}\tversion:{}",
                                   file.filename().string(), version));
  }

  // Publishes a release record at the check path. The version here is what the server claims,
  // independent of the one inside the signature, so tests can make the two disagree. A repeated
  // call relies on the newer registration answering in place of the constructor's.
  void offer(const std::string& signature, std::string file = "/files/Fernwick-2.1.0.AppImage",
             std::string version = "2.1.0") {
    const std::string record = R"({"version":")" + version +
                               R"(","notes":"New","platforms":{"linux-x86_64":)"
                               R"({"url":")" +
                               server.url(file) + R"(","signature":")" + test::base64(signature) +
                               R"("}}})";
    // The record is captured by value because the handler runs long after this function has
    // returned.
    server.on("GET", std::string(kCheckPath)).reply_with([record](const auto&) {
      return FakeResponse::json(record);
    });
  }

  UpdaterConfig config() {
    UpdaterConfig config;
    config.current_version = "2.0.7";
    config.arch = "x86_64";
    config.public_key = signer.public_key_setting();
    auto map = net::http::HostMap::parse("https://api.fernwick.app=" + server.url(""));
    config.client = net::http::HttpClient(
        {.host_map = std::make_shared<const net::http::HostMap>(std::move(*map))});
    config.install_target = [path = installed] { return path; };
    // Captures this, so the returned config must not be used after its world is gone. The install
    // target above copies its path instead.
    config.progress = [this](const UpdateProgress& p) {
      std::lock_guard lock(mutex);
      progress.push_back(p);
    };
    return config;
  }

  // Returns the error text, or "no error" when the install succeeds.
  std::string install(const UpdaterConfig& with) {
    return test::run_async_error(download_and_install(with));
  }
};

TEST(UpdateInstall, AVerifiedUpdateReplacesTheAppImageWithProgress) {
  UpdateWorld world;
  EXPECT_EQ(world.install(world.config()), "no error");
  EXPECT_EQ(test::read_file(world.installed), world.update);
  // The new file has to keep the mode of the one it replaced, otherwise the launcher might no
  // longer be executable.
  EXPECT_EQ(fs::status(world.installed).permissions() & fs::perms::all, fs::perms(0755));
  std::lock_guard lock(world.mutex);
  ASSERT_FALSE(world.progress.empty());
  EXPECT_EQ(world.progress.back().downloaded, world.update.size());
  EXPECT_EQ(world.progress.back().content_length, world.update.size());
  // Strictly greater: a repeated or falling byte count would fail, so each report must stand for
  // new data.
  for (std::size_t i = 1; i < world.progress.size(); ++i) {
    EXPECT_GT(world.progress[i].downloaded, world.progress[i - 1].downloaded);
  }
  EXPECT_EQ(serde::to_json(world.progress.back()),
            R"({"downloaded":)" + std::to_string(world.update.size()) + R"(,"contentLength":)" +
                std::to_string(world.update.size()) + "}");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(world.installed.parent_path()), {}), 1);
}

TEST(UpdateInstall, TheLegacySignatureFormIsAcceptedToo) {
  UpdateWorld world;
  // The comment separates its fields with a space here, so this also covers a signed version that
  // does not follow a tab.
  world.offer(world.signer.sign(world.folder / "update.AppImage", /*legacy=*/true,
                                "file:update.AppImage version:2.1.0"));
  EXPECT_EQ(world.install(world.config()), "no error");
  EXPECT_EQ(test::read_file(world.installed), world.update);
}

TEST(UpdateInstall, WhatDoesNotVerifyLeavesTheAppImageUntouched) {
  struct Case {
    std::string name;
    std::function<void(UpdateWorld&, UpdaterConfig&)> arrange;
    std::string text;
  };
  // Each arrange step gets a fresh world and its config, and may change either. Apart from that
  // one change the update would install, so the expected text belongs to the change alone.
  const std::vector<Case> cases = {
      {"flipped byte",
       [](UpdateWorld& w, UpdaterConfig&) {
         std::string flipped = w.update;
         // Only the served copy is altered. The signature is still made from the intact file on
         // disk, so the mismatch appears after the download.
         flipped[100] ^= 0x20;
         w.server.on("GET", "/files/flipped").reply(FakeResponse::text(200, flipped));
         w.offer(w.sign(w.folder / "update.AppImage"), "/files/flipped");
       },
       "update install failed: the signature does not match the file"},
      {"another key",
       [](UpdateWorld& w, UpdaterConfig&) {
         test::TempFolder other_folder;
         test::MinisignCli other(other_folder.path());
         // The comment names the right version, which leaves the foreign key as the only reason to
         // refuse.
         w.offer(other.sign(w.folder / "update.AppImage", false, "version:2.1.0"));
       },
       "update install failed: the signature was made with another key"},
      {"tampered trusted comment",
       [](UpdateWorld& w, UpdaterConfig&) {
         std::string signature = w.sign(w.folder / "update.AppImage");
         const auto at = signature.find("version:2.1.0");
         // `version:2.1.0` and its replacement are both 13 characters, so the rest of the
         // signature stays in place. The comment is covered by a signature of its own, so the edit
         // is noticed although the file still matches.
         signature.replace(at, 13, "version:9.1.0");
         w.offer(signature);
       },
       "update install failed: the trusted comment of the signature was altered"},
      {"empty key", [](UpdateWorld&, UpdaterConfig& c) { c.public_key.clear(); },
       "update install failed: the update public key is not configured"},
      {"not an AppImage",
       [](UpdateWorld& w, UpdaterConfig&) {
         // The script is signed with the right key and version, so only the check of the binary
         // format can stop it.
         test::write_file(w.folder / "script.sh", "#!/bin/sh\necho hi\n");
         w.server.on("GET", "/files/script.sh")
             .reply(FakeResponse::text(200, "#!/bin/sh\necho hi\n"));
         w.offer(w.sign(w.folder / "script.sh"), "/files/script.sh");
       },
       "update install failed: invalid updater binary format"},
      {"too large", [](UpdateWorld&, UpdaterConfig& c) { c.size_limit = 1000; },
       "update install failed: the download is larger than 1000 bytes"},
      {"missing file",
       [](UpdateWorld& w, UpdaterConfig&) {
         // No reply is registered for this path, and the server's 404 becomes the error.
         w.offer(w.sign(w.folder / "update.AppImage"), "/files/gone");
       },
       "update install failed: `Download request failed with status: 404 Not Found`"},
      {"stalled download",
       [](UpdateWorld& w, UpdaterConfig& c) {
         // 1000 bytes arrive and then nothing for 30 s. The 200 ms limit ends the wait early and
         // appears in the message as 0.2 s.
         c.stall_limit = std::chrono::milliseconds(200);
         w.server.on("GET", "/files/slow")
             .reply(FakeResponse::text(200, w.update).stall_after(1000, std::chrono::seconds(30)));
         w.offer(w.sign(w.folder / "update.AppImage"), "/files/slow");
       },
       "update install failed: the download stalled: nothing arrived for 0.2 s"},
      {"not an AppImage installation",
       [](UpdateWorld&, UpdaterConfig& c) {
         c.install_target = [] {
           return std::expected<fs::path, std::string>(std::unexpected(
               std::string("this installation cannot replace itself (notAnAppImage)")));
         };
       },
       "update install failed: this installation cannot replace itself (notAnAppImage)"},
      // A genuine older build, signed long ago, offered as the newest one.
      {"older build offered as newer",
       [](UpdateWorld& w, UpdaterConfig&) {
         // File, key and signature all agree here. Only the version inside the trusted comment
         // shows that this is not the 99.0.1 on offer.
         w.offer(w.sign(w.folder / "update.AppImage", "1.0.0"), "/files/Fernwick-2.1.0.AppImage",
                 "99.0.1");
       },
       "update install failed: the signature is for version `1.0.0`, not the offered `99.0.1`"},
      {"signature naming no version",
       [](UpdateWorld& w, UpdaterConfig&) {
         w.offer(w.signer.sign(w.folder / "update.AppImage", false, "file:update.AppImage"));
       },
       "update install failed: the signature does not name the version it signs"},
      {"signature naming two versions",
       [](UpdateWorld& w, UpdaterConfig&) {
         w.offer(w.signer.sign(w.folder / "update.AppImage", false, "version:2.1.0 version:1.0.0"));
       },
       "update install failed: the signature names more than one version"},
  };
  for (const auto& c : cases) {
    UpdateWorld world;
    auto config = world.config();
    // Has to run between config() and install(), because it edits the config that was just built
    // and the offers the install is about to request.
    c.arrange(world, config);
    std::string text = world.install(config);
    const auto url = text.find(" for url (");
    if (url != std::string::npos) text = text.substr(0, url) + " for url (URL)";
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(test::read_file(world.installed), "old launcher") << c.name;
    // One entry means that only the old AppImage is there, so a refused download has left no
    // partial file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(world.installed.parent_path()), {}), 1)
        << c.name;
  }
}

TEST(UpdateInstall, WithoutAUsableKeyNothingIsDownloaded) {
  for (const std::string key : {"", "not a key"}) {
    UpdateWorld world;
    auto config = world.config();
    config.public_key = key;
    EXPECT_TRUE(world.install(config).starts_with("update install failed: the update public key"))
        << key;
    // A count of zero shows that the key is checked before the download starts, not when the
    // signature is verified.
    EXPECT_EQ(world.server.count("/files/Fernwick-2.1.0.AppImage"), 0u) << key;
    EXPECT_EQ(test::read_file(world.installed), "old launcher");
  }
}

TEST(UpdateInstall, NoOfferAtTheSecondCheckIsSaidPlainly) {
  UpdateWorld world;
  // Takes over from the offer made by the constructor. The installer asks the endpoint again by
  // itself, so an update seen earlier may be gone by then, and this message comes without the
  // `update install failed:` prefix.
  world.server.on("GET", std::string(kCheckPath)).reply(FakeResponse::status_only(204));
  EXPECT_EQ(world.install(world.config()), "no update is available any more");
}

}  // namespace
}  // namespace fernwick::telemetry::updater
