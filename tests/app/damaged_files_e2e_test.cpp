// The built launcher started over a home whose files met bad luck: it still starts, tells the
// page it is ready and keeps what the user had.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/files.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {
namespace fs = std::filesystem;

// Reads the environment at each call, so the path follows the HOME of the moment. The variable
// must be set by then, as a path cannot be built from a null pointer.
fs::path home() { return std::getenv("HOME"); }
fs::path state() { return std::getenv("XDG_STATE_HOME"); }

// damage runs before the launcher starts and kept after it has ended; what labels a failure.
struct DamagedHome {
  const char* what;
  std::function<void()> damage;
  // Holds when what the damage left is still there after the launcher ran.
  std::function<bool()> kept;
};

// Looks at the entry itself without following it, so a link to a folder does not count.
bool is_folder(const fs::path& path) { return fs::is_directory(fs::symlink_status(path)); }

TEST(DamagedFilesE2eTest, TheLauncherStartsAndKeepsWhatWasInTheWay) {
  const DamagedHome cases[] = {
      {"a folder where the log file belongs",
       [] { fs::create_directories(state() / "Fernwick" / "logs" / "Fernwick.log" / "inside"); },
       [] { return is_folder(state() / "Fernwick" / "logs" / "Fernwick.log" / "inside"); }},
      {"a file where the log folder belongs",
       [] { write_file(state() / "Fernwick", "mine"); },
       [] { return read_file(state() / "Fernwick") == "mine"; }},
      {"a pipe where the settings file belongs",
       [] {
         fs::create_directories(home() / ".fernwick");
         // Opening a pipe for reading normally blocks until a writer comes, so a plain read here
         // would hang the start. A failed ASSERT leaves only this lambda, not the test.
         ASSERT_EQ(::mkfifo((home() / ".fernwick" / "common.json").c_str(), 0600), 0);
       },
       [] {
         // The pipe must have been renamed, not deleted. The name's ending is not fixed, so the
         // prefix is searched for.
         for (const auto& entry : fs::directory_iterator(home() / ".fernwick")) {
           if (entry.path().filename().string().starts_with("common.json.corrupt-"))
             return fs::is_fifo(fs::symlink_status(entry.path()));
         }
         return false;
       }},
      {"a pipe where the cached version list belongs",
       [] {
         fs::create_directories(home() / ".minecraft" / "versions");
         const auto cache = home() / ".minecraft" / "versions" / "version_manifest_v2.json";
         ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
       },
       [] {
         // Unlike the settings pipe, this one must stay under its own name.
         return fs::is_fifo(fs::symlink_status(home() / ".minecraft" / "versions" /
                                               "version_manifest_v2.json"));
       }},
      {"settings kept in another folder and linked in",
       [] {
         write_file(home() / "dotfiles" / "fernwick.json", R"({"language":"en-US"})");
         fs::create_directories(home() / ".fernwick");
         // A relative target resolves from the link's folder, so it leads from .fernwick up to
         // dotfiles.
         fs::create_symlink("../dotfiles/fernwick.json", home() / ".fernwick" / "common.json");
       },
       [] {
         // The launcher writes its settings as it ends: they went to the linked file.
         const auto saved = nlohmann::json::parse(read_file(home() / "dotfiles" / "fernwick.json"));
         // Replacing the link with a regular file would fail the first check. The seed held only
         // the language, so after_launch_behavior proves a write.
         return fs::is_symlink(home() / ".fernwick" / "common.json") &&
                saved.at("language") == "en-US" && saved.contains("after_launch_behavior");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the damage, whose paths are read from the environment, and is new for each
    // case. The launcher, declared later, is destroyed first.
    TempHome temp_home;
    c.damage();
    LauncherProcess launcher;
    const auto client = launcher.client();
    EXPECT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                           "launcher:start"));
    EXPECT_EQ(client.call("get_all_installations").body, "[]");
    EXPECT_EQ(launcher.terminate().code, 0);
    EXPECT_TRUE(c.kept());
  }
}

}  // namespace
}  // namespace fernwick::test
