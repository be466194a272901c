// A mod's update from the content list (download_modification with the newer version the check
// picked) killed between any two of its file steps, and content downloads cut off half-way, in
// the built launcher: the next start leaves one version of the mod, recorded as what it is, and
// no partial file, and the update then goes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "net/http/sha1.h"
#include "support/fakes/content_services.h"
#include "support/files.h"
#include "support/hold_point.h"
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

const std::string kOldBytes = "jar of lithium 1";
const std::string kNewBytes = std::string(1u << 20, 'n');  // a MiB, so a download can stop half-way

/// The names in a folder that its listing shows (hidden ones left out).
std::set<std::string> shown_files(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (!name.starts_with(".")) names.insert(name);
  }
  return names;
}

/// The partial files of downloads in a folder, by name, with their sizes.
std::map<std::string, std::uintmax_t> partial_files(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".part")) found[name] = entry.file_size();
  }
  return found;
}

class ContentUpdateE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto file = one_installation_file("pack", "1.20.1", game_dir().string());
    file["installations"][0]["modloader"] = {{"type", "Fabric"}, {"version", "0.16.9"}};
    write_file(data_dir() / "installations.json", file.dump());
    set_linked(false);
    // The service lists the newest first.
    services_.add_modrinth_project("lith",
                                   {{.id = "v2",
                                     .version_number = "0.2.0",
                                     .files = {{.name = "lithium-2.jar", .bytes = kNewBytes}},
                                     .date = "2024-02-01T00:00:00Z"},
                                    {.id = "v1",
                                     .version_number = "0.1.0",
                                     .files = {{.name = "lithium-1.jar", .bytes = kOldBytes}},
                                     .date = "2024-01-01T00:00:00Z"}});
  }

  /// Whether downloads into content folders go through the store (the `link_resources` setting).
  void set_linked(bool linked) {
    write_file(data_dir() / "common.json", services_.settings_file(linked).dump());
  }

  // The launcher once it announced its start, so what the start finishes is done.
  void start(const LauncherProcess::Environment& extra = {}) {
    LauncherProcess::Environment env =
        services_.launcher_environment(LauncherProcess::offline_host_map());
    env.insert(env.end(), extra.begin(), extra.end());
    fs::remove(LauncherProcess::bridge_file());  // a killed launcher's, not this one's
    launcher_.reset();
    launcher_ = std::make_unique<LauncherProcess>(std::vector<std::string>{}, env);
  }

  bool started() const { return launcher_->client().call("has_launcher_start").body == "true"; }

  /// The update of the content list's row: the picked version of the project into the mods.
  static json update_to(const char* version_id) {
    return {{"source", "modrinth"},          {"installationId", "pack"}, {"modificationId", "lith"},
            {"modificationName", "Lithium"}, {"contentType", "mods"},    {"versionId", version_id}};
  }

  std::string call(const std::string& command, const json& args) const {
    return launcher_->client().call(command, args.dump()).body;
  }

  /// The mods the launcher lists: file name, then source, project and version as recorded.
  std::map<std::string, std::string> listed_mods() const {
    std::map<std::string, std::string> listed;
    for (const auto& mod : json::parse(call("get_installation_mods", {{"id", "pack"}}))) {
      const auto text = [&](const char* key) {
        return mod.at(key).is_null() ? std::string("-") : mod.at(key).get<std::string>();
      };
      listed[mod.at("filename")] =
          text("source") + " " + text("project_id") + " " + text("version_id");
    }
    return listed;
  }

  /// Starts the launcher and kills it during `update`: where the stop shim stops it at `stop_at`
  /// or, with no point, once half of the file at `new_file` of the fake (whose download then
  /// stalls; it comes whole after the restart) is written. Answers whether the kill landed there.
  bool killed_during(const json& update, const std::string& stop_at, const std::string& new_file) {
    if (stop_at.empty()) {
      services_.server()
          .on("GET", new_file)
          .reply(
              FakeResponse::text(200, kNewBytes).stall_after(512u << 10, std::chrono::seconds(60)))
          .reply(FakeResponse::text(200, kNewBytes));
      start();
    } else {
      start({{"LD_PRELOAD", FERNWICK_STOP_SHIM}, {"FW_STOP_AT", stop_at}});
    }
    if (!eventually([&] { return started(); }, "launcher:start")) return false;
    std::thread updating([client = launcher_->client(), update] {
      try {
        client.call("download_modification", update.dump());
      } catch (const std::exception&) {
        // the launcher was killed before it answered
      }
    });
    const bool reached =
        stop_at.empty()
            ? eventually(
                  [&] {
                    // Half the file has come; most of it is written.
                    const auto parts = partial_files(mods());
                    return parts.size() == 1 && parts.begin()->second > 256u << 10;
                  },
                  "half the new file written")
            : eventually([&] { return launcher_->stopped(); }, "the launcher's stop");
    launcher_->kill_now();
    updating.join();
    return reached;
  }

  /// The versions the update check offers, by project.
  std::map<std::string, std::string> offered_updates() const {
    std::map<std::string, std::string> offered;
    for (const auto& update : json::parse(call("check_mod_updates", {{"id", "pack"}})))
      offered[update.at("project_id")] = update.at("new_version_id");
    return offered;
  }

  TempHome home_;
  FakeContentServices services_;
  std::unique_ptr<LauncherProcess> launcher_;
};

// Where a kill of the update lands: the launcher stops itself (through the preloaded stop shim)
// at one system call of the update and is killed there.
struct UpdateKill {
  const char* name;
  bool linked;                 ///< through the store (`link_resources`)
  std::string stop_at;         ///< FW_STOP_AT; empty: killed while the new file's download stalls
  std::set<std::string> left;  ///< the mods the kill leaves in the folder
  const char* kept;            ///< the one version the next start leaves
  std::size_t author_bytes = 0;  ///< the project's author as the page passes it; 0: none
};

void PrintTo(const UpdateKill& kill, std::ostream* out) { *out << kill.name; }

class ContentUpdateKillE2eTest : public ContentUpdateE2eTest,
                                 public ::testing::WithParamInterface<UpdateKill> {};

TEST_P(ContentUpdateKillE2eTest, AnUpdateKilledAnywhereLeavesOneVersionOnceStartedAgain) {
  const auto& kill = GetParam();
  set_linked(kill.linked);
  start();
  ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
  ASSERT_EQ(call("download_modification", update_to("v1")), R"("lithium-1.jar")");
  EXPECT_EQ(offered_updates(), (std::map<std::string, std::string>{{"lith", "v2"}}));
  launcher_->terminate();

  json update = update_to("v2");
  if (kill.author_bytes != 0) update["author"] = std::string(kill.author_bytes, 'a');
  ASSERT_TRUE(killed_during(update, kill.stop_at,
                            FakeContentServices::file_path("lith", {.name = "lithium-2.jar"})));
  // What the kill left tells that it landed where the point says.
  ASSERT_EQ(shown_files(mods()), kill.left);

  start();
  ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
  const std::string kept_version = kill.kept == std::string("lithium-1.jar") ? "v1" : "v2";
  EXPECT_TRUE(eventually(
      [&] {
        return shown_files(mods()) == std::set<std::string>{kill.kept} &&
               partial_files(mods()).empty();
      },
      "one version of the mod and no partial file"))
      << testing::PrintToString(shown_files(mods()))
      << testing::PrintToString(partial_files(mods()));
  EXPECT_EQ(listed_mods(),
            (std::map<std::string, std::string>{{kill.kept, "modrinth lith " + kept_version}}));
  // Offered again when the update was undone, not when it was finished.
  std::map<std::string, std::string> offered;
  if (kept_version == "v1") offered["lith"] = "v2";
  EXPECT_EQ(offered_updates(), offered);

  // The update goes through over whatever the kill left.
  EXPECT_EQ(call("download_modification", update_to("v2")), R"("lithium-2.jar")");
  EXPECT_EQ(shown_files(mods()), std::set<std::string>{"lithium-2.jar"});
  EXPECT_EQ(read_file(mods() / "lithium-2.jar"), kNewBytes);
  EXPECT_EQ(listed_mods(),
            (std::map<std::string, std::string>{{"lithium-2.jar", "modrinth lith v2"}}));
  EXPECT_TRUE(partial_files(mods()).empty());
  EXPECT_EQ(offered_updates(), (std::map<std::string, std::string>{}));
  launcher_->terminate();
}

const std::set<std::string> kOld{"lithium-1.jar"};
const std::set<std::string> kBoth{"lithium-1.jar", "lithium-2.jar"};
const std::set<std::string> kNew{"lithium-2.jar"};

INSTANTIATE_TEST_SUITE_P(
    Points, ContentUpdateKillE2eTest,
    ::testing::Values(
        UpdateKill{"DownloadCutOffHalfWay", false, "", kOld, "lithium-1.jar"},
        UpdateKill{"NewFileWrittenNotFlushed", false, "flush:1:lithium-2.jar", kOld,
                   "lithium-1.jar"},
        UpdateKill{"NewFileWrittenNotNamed", false, "rename-before:/lithium-2.jar", kOld,
                   "lithium-1.jar"},
        UpdateKill{"NewFileNamedNotRecorded", false, "rename-after:/lithium-2.jar", kBoth,
                   "lithium-2.jar"},
        // The provider's author, 2 MiB of it, is more than a journal the start reads may hold.
        UpdateKill{"NewFileNamedNotRecordedWithALongAuthor", false, "rename-after:/lithium-2.jar",
                   kBoth, "lithium-2.jar", 2u << 20},
        UpdateKill{"NewFileRecordedOldOneThere", false, "rename-after:/.mod_cache.json", kBoth,
                   "lithium-2.jar"},
        UpdateKill{"OldFileRemoved", false, "remove-after:/lithium-1.jar", kNew, "lithium-2.jar"},
        UpdateKill{"StoredNotLinked", true, "rename-after:/" + net::http::sha1_hex(kNewBytes), kOld,
                   "lithium-1.jar"},
        UpdateKill{"LinkedNotRecorded", true, "rename-after:/lithium-2.jar", kBoth,
                   "lithium-2.jar"},
        UpdateKill{"LinkedRecordedOldOneThere", true, "rename-after:/.mod_cache.json", kBoth,
                   "lithium-2.jar"}),
    [](const ::testing::TestParamInfo<UpdateKill>& info) { return std::string(info.param.name); });

// Mod files whose names take all the 255 bytes a file name may have: their downloads' temporary
// names fit too, so such a mod installs and updates, and what a kill of its update leaves (a
// partial download, a new file in place that nothing recorded yet) is settled at the next start as
// for any other name.
TEST_F(ContentUpdateE2eTest, ModFilesNamedAsLongAsAFileNameMayBeInstallUpdateAndSurviveKills) {
  std::string old_name;
  for (int i = 0; i < 124; ++i) old_name += "\xc3\xa9";  // two bytes each
  old_name += "x-1.jar";
  const std::string new_name = std::string(249, 'n') + "-2.jar";
  ASSERT_EQ(old_name.size(), 255u);
  ASSERT_EQ(new_name.size(), 255u);
  services_.add_modrinth_project("long",
                                 {{.id = "l2",
                                   .version_number = "2.0.0",
                                   .files = {{.name = new_name, .bytes = kNewBytes}},
                                   .date = "2024-02-01T00:00:00Z"},
                                  {.id = "l1",
                                   .version_number = "1.0.0",
                                   .files = {{.name = old_name, .bytes = kOldBytes}},
                                   .date = "2024-01-01T00:00:00Z"}});
  const auto install = [](const char* version_id) {
    json args = update_to(version_id);
    args["modificationId"] = "long";
    args["modificationName"] = "Long";
    return args;
  };
  struct Kill {
    const char* name;
    std::string stop_at;  ///< FW_STOP_AT; empty: killed while the new file's download stalls
    std::set<std::string> left;
    std::string kept;
    const char* kept_version;
  };
  const Kill kills[] = {
      {"download cut off half-way", "", {old_name}, old_name, "l1"},
      {"new file named, not recorded", "rename-after:/" + new_name, {old_name, new_name}, new_name,
       "l2"},
  };
  for (const Kill& kill : kills) {
    SCOPED_TRACE(kill.name);
    start();
    ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
    ASSERT_EQ(call("download_modification", install("l1")), json(old_name).dump());
    EXPECT_EQ(shown_files(mods()), std::set<std::string>{old_name});
    EXPECT_EQ(read_file(mods() / old_name), kOldBytes);
    launcher_->terminate();

    ASSERT_TRUE(killed_during(install("l2"), kill.stop_at,
                              FakeContentServices::file_path("long", {.name = new_name})));
    ASSERT_EQ(shown_files(mods()), kill.left);

    start();
    ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
    EXPECT_TRUE(eventually(
        [&] {
          return shown_files(mods()) == std::set<std::string>{kill.kept} &&
                 partial_files(mods()).empty();
        },
        "one version of the mod and no partial file"))
        << testing::PrintToString(partial_files(mods()));
    EXPECT_EQ(listed_mods(), (std::map<std::string, std::string>{
                                 {kill.kept, std::string("modrinth long ") + kill.kept_version}}));

    EXPECT_EQ(call("download_modification", install("l2")), json(new_name).dump());
    EXPECT_EQ(shown_files(mods()), std::set<std::string>{new_name});
    EXPECT_EQ(read_file(mods() / new_name), kNewBytes);
    EXPECT_EQ(listed_mods(),
              (std::map<std::string, std::string>{{new_name, "modrinth long l2"}}));
    EXPECT_TRUE(partial_files(mods()).empty());
    launcher_->terminate();
  }
}

// A download that cannot make its file (a file of the player's stands where the mods folder
// should be) is refused with the reason, and leaves the file as it was.
TEST_F(ContentUpdateE2eTest, ADownloadThatCannotMakeItsFileSaysWhy) {
  write_file(mods(), "not a folder");
  start();
  ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
  const auto refused = launcher_->client().call("download_modification", update_to("v1").dump());
  EXPECT_EQ(refused.status, 422u);
  const std::string why = json::parse(refused.body);
  EXPECT_TRUE(why.starts_with("Failed to create " + mods().string() + "/.lithium-1.jar.")) << why;
  EXPECT_TRUE(why.ends_with(".part: Not a directory")) << why;
  EXPECT_EQ(read_file(mods()), "not a folder");
  launcher_->terminate();
}

// The start's removal of what killed downloads left runs beside the page's own downloads: a
// download whose partial file is complete and waits for its rename while the removal goes
// through the folder keeps it, and ends with its file in place.
TEST_F(ContentUpdateE2eTest, TheStartRemovesOnlyPartialFilesOfEarlierRuns) {
  const std::vector<fs::path> leftovers{
      mods() / ".lithium-1.jar.0123456789abcdef.part",                // an earlier version's
      mods() / ".sodium.jar.89abcdef01234567-0123456789abcdef.part",  // another run's
      game_dir() / "shaderpacks" / ".bsl.zip.0123456789abcdef-0123456789abcdef.part"};
  for (const auto& file : leftovers) write_file(file, std::string(512u << 10, 'x'));
  write_file(mods() / ".notes.part", "the player's");
  write_file(data_dir() / "store" / "kept.txt", "legacy store");  // its move holds the start
  HoldPoint store_move("rename-before:/installations/.store");
  HoldPoint named("rename-before:/lithium-1.jar");
  start({{"LD_PRELOAD", FERNWICK_STOP_SHIM},
         {"FW_HOLD_AT", store_move.entry() + ";" + named.entry()}});
  ASSERT_TRUE(store_move.wait_reached());

  std::string answer;
  std::jthread installing([&, client = launcher_->client()] {
    answer = client.call("download_modification", update_to("v1").dump()).body;
  });
  // The whole file is written under its partial name before the start looks at the folder.
  const bool written = named.wait_reached();
  store_move.release();
  EXPECT_TRUE(eventually(
      [&] { return std::ranges::none_of(leftovers, [](const auto& f) { return fs::exists(f); }); },
      "the leftovers removed"));
  named.release();
  installing.join();
  ASSERT_TRUE(written);

  EXPECT_EQ(answer, R"("lithium-1.jar")");
  EXPECT_EQ(read_file(mods() / "lithium-1.jar"), kOldBytes);
  EXPECT_EQ(partial_files(mods()), (std::map<std::string, std::uintmax_t>{{".notes.part", 12}}));
  EXPECT_TRUE(eventually([&] { return started(); }, "launcher:start"));
  launcher_->terminate();
}

// Files at journals' names in the journals folder that do not read (a disk gone bad, another
// program's) hold nothing up: the start is announced while the journals are still being gone
// through, the one real journal a killed update left is settled, the others are removed and told
// of in one line, and a journal still being written (its temporary name) is left to its write.
TEST_F(ContentUpdateE2eTest, JournalsThatDoNotReadHoldNeitherTheStartNorTheLog) {
  start();
  ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
  ASSERT_EQ(call("download_modification", update_to("v1")), R"("lithium-1.jar")");
  launcher_->terminate();
  const fs::path journals = data_dir() / "content-installs";
  const std::string real_name =
      net::http::sha1_hex("content\n" + mods().string() + "\nlith") + ".json";
  write_file(journals / real_name, json{{"installation_id", "pack"},
                                        {"content_type", "mods"},
                                        {"folder", mods().string()},
                                        {"source", "modrinth"},
                                        {"project_id", "lith"},
                                        {"file_name", "lithium-2.jar"},
                                        {"size", kNewBytes.size()},
                                        {"version_id", "v2"},
                                        {"version", "0.2.0"},
                                        {"icon_url", nullptr},
                                        {"website_url", nullptr},
                                        {"author", nullptr}}
                                       .dump());
  // The update was killed once the new file was in place and the old one still there.
  write_file(mods() / "lithium-2.jar", kNewBytes);
  constexpr int kJunk = 3000;
  const char* const junk_texts[] = {"", "\177ELF", R"({"installation_id":)", "[1,2,3]",
                                    R"({"file_name":"../../x"})"};
  for (int i = 0; i < kJunk; ++i) {
    std::ostringstream name;
    name << std::hex << std::setw(40) << std::setfill('0') << i << ".json";
    write_file(journals / name.str(), junk_texts[i % std::size(junk_texts)]);
  }
  const fs::path being_written = journals / (real_name + ".tmp-0123456789abcdef");
  write_file(being_written, R"({"installation_id":"pa)");

  HoldPoint settling("open-before:/" + real_name);
  start({{"LD_PRELOAD", FERNWICK_STOP_SHIM}, {"FW_HOLD_AT", settling.entry()}});
  ASSERT_TRUE(settling.wait_reached());
  EXPECT_TRUE(eventually([&] { return started(); }, "launcher:start while the journals wait"));
  settling.release();

  EXPECT_TRUE(eventually([&] { return !fs::exists(journals / real_name); }, "the journal settled"));
  EXPECT_EQ(shown_files(mods()), std::set<std::string>{"lithium-2.jar"});
  EXPECT_EQ(listed_mods(),
            (std::map<std::string, std::string>{{"lithium-2.jar", "modrinth lith v2"}}));
  const auto told = [] {
    std::vector<std::string> lines;
    std::istringstream log(read_file(LauncherProcess::log_file()));
    for (std::string line; std::getline(log, line);)
      if (line.find("unusable install journal") != std::string::npos) lines.push_back(line);
    return lines;
  };
  EXPECT_TRUE(eventually([&] { return !told().empty(); }, "the line of the dropped journals"));
  const auto lines = told();
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("Dropped 3000 unusable install journals, the first "), std::string::npos)
      << lines[0];
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(journals)) left.insert(entry.path().filename());
  EXPECT_EQ(left, std::set<std::string>{being_written.filename().string()});
  launcher_->terminate();
}

// A content folder that is a link to a folder elsewhere (shared with other installations or
// another launcher) is not the installation's own: the start's removal of what killed downloads
// left passes it by, and a link among the files too, while the partial files in the
// installation's own folders go.
TEST_F(ContentUpdateE2eTest, TheStartRemovesPartialFilesOnlyInsideTheInstallationsOwnFolders) {
  const fs::path shared = home() / "shared";
  const fs::path shared_partial =
      shared / "resourcepacks" / ".faithful.zip.0123456789abcdef-0123456789abcdef.part";
  write_file(shared_partial, "another installation's download");
  write_file(shared / "resourcepacks" / "faithful.zip", "pack");
  write_file(shared / "notes.txt", "the player's");
  fs::create_directories(game_dir());
  fs::create_directory_symlink(shared / "resourcepacks", game_dir() / "resourcepacks");
  const fs::path linked_file = mods() / ".linked.jar.0123456789abcdef.part";
  fs::create_directories(mods());
  fs::create_symlink(shared / "notes.txt", linked_file);
  const std::vector<fs::path> own_leftovers{
      mods() / ".sodium.jar.89abcdef01234567-0123456789abcdef.part",
      game_dir() / "shaderpacks" / ".bsl.zip.0123456789abcdef-0123456789abcdef.part"};
  for (const auto& file : own_leftovers) write_file(file, "left by a killed run");

  start();
  ASSERT_TRUE(eventually([&] { return started(); }, "launcher:start"));
  // The shader packs are gone through after the resource packs.
  EXPECT_TRUE(eventually(
      [&] {
        return std::ranges::none_of(own_leftovers, [](const auto& f) { return fs::exists(f); });
      },
      "the installation's own leftovers removed"));
  ASSERT_TRUE(fs::exists(shared_partial));
  EXPECT_EQ(read_file(shared_partial), "another installation's download");
  EXPECT_EQ(read_file(shared / "resourcepacks" / "faithful.zip"), "pack");
  EXPECT_TRUE(fs::is_symlink(linked_file));
  EXPECT_EQ(read_file(shared / "notes.txt"), "the player's");
  launcher_->terminate();
}

}  // namespace
}  // namespace fernwick::test
