// The page in a real browser against the built launcher, headless in a temporary home, with
// the version lists served by a loopback fake. Each case starts the launcher and runs one phase
// of ui/tests/flows.mjs (playwright-core driving Debian's chromium).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/store/snapshots.h"
#include "support/fakes/fake_game_version.h"
#include "support/fakes/version_server.h"
#include "support/files.h"
#include "support/installation_json.h"
#include "support/launcher_process.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;

// The `java` the shell would run, resolved as the Java discovery resolves it.
std::optional<fs::path> java_on_path() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::error_code error;
    const auto java = fs::canonical(fs::path(folder) / "java", error);
    if (!error) return java;
  }
  return std::nullopt;
}

// A real one-pixel PNG, for the pictures inside content files.
const std::string& one_pixel_png() {
  static const std::string png(
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00"
      "\x00\x90\x77\x53\xde\x00\x00\x00\x0cIDAT\x78\x9c\x63\xf8\xef\xa0\x00\x00\x03\xa1\x01\x60"
      "\x2f\xf4\x80\x64\x00\x00\x00\x00IEND\xae\x42\x60\x82",
      69);
  return png;
}

// A mod jar with the metadata and the icon a Fabric mod carries.
void write_mod_jar(const fs::path& path, const std::string& id, const std::string& name) {
  fs::create_directories(path.parent_path());
  write_zip(path, {{"fabric.mod.json", R"({"schemaVersion":1,"id":")" + id + R"(","name":")" +
                                           name + R"(","version":"1.0.0","icon":"assets/)" +
                                           id + R"(/icon.png"})"},
                   {"assets/" + id + "/icon.png", one_pixel_png()},
                   {"net/example/Main.class", "not really a class"}});
}

class PageE2eTest : public ::testing::Test {
 protected:
  PageE2eTest() {
    const std::string base = versions_.base();
    const std::string down = "http://127.0.0.1:" + std::to_string(refused_port());
    std::string map =
        "https://piston-meta.mojang.com=" + base + ";https://api.fernwick.app=" + base;
    for (const char* origin :
         {"https://files.minecraftforge.net", "https://meta.fabricmc.net",
          "https://meta.quiltmc.org", "https://maven.neoforged.net",
          "https://libraries.minecraft.net", "https://resources.download.minecraft.net",
          "https://piston-data.mojang.com", "https://login.live.com"}) {
      map += std::string(";") + origin + "=" + down;
    }
    ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
    write_file(home_.path() / ".fernwick" / "common.json",
               R"({"network_settings":{"forge_files_base_url":")" + base +
                   R"(/","fabric_meta_base_url":")" + base + R"(","quilt_meta_base_url":")" + base +
                   R"(","neoforge_maven_base_url":")" + base + R"("}})");
    fs::create_directories(FERNWICK_PAGE_SHOTS);
  }
  ~PageE2eTest() override { ::unsetenv("FERNWICK_HOST_MAP"); }

  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "chromium is missing: run scripts/deps.sh";
    ASSERT_TRUE(fs::exists(fs::path(FERNWICK_UI_DIR) / "node_modules" / "playwright-core"))
        << "the page's packages are missing: run scripts/deps.sh";
  }

  // The launcher once its version lists are published, so the page can offer the fake version.
  static void wait_ready(const LauncherProcess& launcher, const std::string& latest = "1.21.1") {
    ASSERT_TRUE(
        eventually([&] { return launcher.client().call("has_launcher_start").body == "true"; },
                   "launcher:start"));
    ASSERT_TRUE(eventually(
        [&] {
          return launcher.client().call("get_minecraft_latest_version").body ==
                 "\"" + latest + "\"";
        },
        "the version lists"));
  }

  // Runs one phase of the flows script against `launcher`, with `env` added to its environment;
  // its output is shown on failure.
  void run_flow(const LauncherProcess& launcher, const std::string& phase,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const auto& runtime = launcher.runtime_file();
    const fs::path output = home_.path() / ("flow-" + phase + ".log");
    std::string variables;
    for (const auto& [name, value] : env) variables += name + "='" + value + "' ";
    const std::string command = "cd '" FERNWICK_UI_DIR "' && " + variables + "FW_URL='" +
                                runtime.at("url").get<std::string>() + "' FW_SECRET='" +
                                runtime.at("secret").get<std::string>() +
                                "' FW_SHOTS='" FERNWICK_PAGE_SHOTS "' node tests/flows.mjs " +
                                phase + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(status, 0) << "flow " << phase << ":\n" << text.str();
  }

  TempHome home_;
  FakeVersionServer versions_{FERNWICK_VERSION_SOURCES};
};

TEST_F(PageE2eTest, InstallationAccountAndSettingSurviveARestart) {
  {
    LauncherProcess launcher;
    wait_ready(launcher);
    run_flow(launcher, "first");
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  LauncherProcess again;
  wait_ready(again);
  run_flow(again, "restart");
}

// The fake game stands in for the game: its version is the only one served, and it prints a line
// and runs until the page stops it.
TEST_F(PageE2eTest, PlayShowsProgressStatesAndConsoleLinesAndStops) {
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  // The client stalls halfway, so the download's progress is on screen long enough to be seen
  // however fast the machine.
  const auto jar_size = fs::file_size(FERNWICK_FAKE_GAME_JAR);
  versions_.server()
      .on("GET", "/v1/objects/fake/client.jar")
      .reply(FakeResponse::file(FERNWICK_FAKE_GAME_JAR)
                 .stall_after(jar_size / 2, std::chrono::milliseconds(1500)));
  ::setenv("FERNWICK_HOST_MAP", fake_game_host_map(versions_.base()).c_str(), 1);
  LauncherProcess launcher;
  wait_ready(launcher, kFakeGameVersion);
  const auto client = launcher.client();
  const auto added = client.call(
      "add_installation",
      nlohmann::json{{"installation", new_installation_json("Выживание", kFakeGameVersion)}}
          .dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = nlohmann::json::parse(added.body).at("id");
  write_file(home_.path() / ".fernwick" / "installations" / id / "fake-game-script.txt",
             "out Hello from the fake game\nwait\n");
  ASSERT_EQ(client.call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
  run_flow(launcher, "play");
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// The content, snapshot and Java screens against the real backend: a mod, a resource pack and a
// shader pack each added from a typed path (the shell has no file dialog here), toggled and deleted; a snapshot restored and deleted; the
// machine's Java listed.
TEST_F(PageE2eTest, ContentSnapshotsAndJavaWorkAgainstTheBackend) {
  const auto java = java_on_path();
  if (!java) GTEST_SKIP() << "no java on PATH";
  std::string id;
  {
    LauncherProcess launcher;
    wait_ready(launcher);
    const auto added = launcher.client().call(
        "add_installation",
        nlohmann::json{{"installation", new_installation_json("Сборка", "1.21.1")}}.dump());
    ASSERT_EQ(added.status, 200) << added.body;
    id = nlohmann::json::parse(added.body).at("id");
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  // The snapshot holds a mod and a config file that are gone afterwards; restoring brings both
  // back. It is taken while no launcher runs, as an update would take it.
  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  write_mod_jar(game_dir / "mods" / "old-mod.jar", "oldmod", "Old Mod");
  write_file(game_dir / "config" / "old.cfg", "kept=1\n");
  const auto snapshot = content::store::snapshots().take({.installation_id = id,
                                                          .game_dir = game_dir,
                                                          .version = "1.21.1",
                                                          .version_type = "release",
                                                          .reason = "modpack_update"});
  // The update it was taken for crashed the game: the page offers to go back at start.
  content::store::snapshots().record_pending({.installation_id = id,
                                              .installation_name = "Сборка",
                                              .snapshot_id = snapshot.id,
                                              .modpack_name = "Tiny Pack",
                                              .from_version = "1.0",
                                              .to_version = "1.1",
                                              .applied_at = snapshot.created_at,
                                              .crashed_at = snapshot.created_at + 1000});
  fs::remove_all(game_dir / "mods");
  fs::remove_all(game_dir / "config");
  // One file of each kind, each with what its list shows as its title.
  const fs::path downloads = home_.path() / "Downloads";
  write_mod_jar(downloads / "tiny-mod.jar", "tinymod", "Tiny Mod");
  write_zip(downloads / "tiny-pack.zip",
            {{"pack.mcmeta", R"({"pack":{"pack_format":34,"description":"Softer grass"}})"},
             {"pack.png", one_pixel_png()}});
  write_zip(downloads / "tiny-shaders.zip", {{"shaders/composite.fsh", "void main() {}"}});
  const struct {
    const char* tab;
    const char* folder;
    const char* file;
    const char* title;
    const char* detail;  // a text of the entry read from the file's metadata
    bool icon;           // the file carries a picture that the list shows
  } kinds[] = {{"Моды", "mods", "tiny-mod.jar", "Tiny Mod", "1.0.0 · tiny-mod.jar", true},
               {"Ресурспаки", "resourcepacks", "tiny-pack.zip", "tiny-pack", "Softer grass", true},
               {"Шейдеры", "shaderpacks", "tiny-shaders.zip", "tiny-shaders", "", false}};
  nlohmann::json files = nlohmann::json::array();
  for (const auto& kind : kinds) {
    files.push_back({{"tab", kind.tab},
                     {"path", (downloads / kind.file).string()},
                     {"file", kind.file},
                     {"title", kind.title},
                     {"detail", kind.detail},
                     {"icon", kind.icon}});
  }

  LauncherProcess launcher;
  wait_ready(launcher);
  run_flow(launcher, "content", {{"FW_CONTENT", files.dump()}, {"FW_JAVA", java->string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.file);
    EXPECT_FALSE(fs::exists(game_dir / kind.folder / kind.file));
    EXPECT_FALSE(fs::exists(game_dir / kind.folder / (std::string(kind.file) + ".disabled")));
    EXPECT_TRUE(fs::exists(downloads / kind.file)) << "adding copies, the source stays";
  }
  EXPECT_TRUE(fs::exists(game_dir / "mods" / "old-mod.jar"));
  EXPECT_EQ(read_file(game_dir / "config" / "old.cfg"), "kept=1\n");
  EXPECT_TRUE(content::store::snapshots().list(id).empty());
  const auto settings = nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  EXPECT_EQ(settings["minecraft_settings"]["java_settings"]["java_path"], java->string());
}

}  // namespace
}  // namespace fernwick::test
