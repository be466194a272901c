/*
 * Calls the content commands by name with JSON payloads and checks the JSON or error text that
 * comes back. A fake port places one installation, "inst", in the temporary home, and a fake
 * opener supplies archive entries, so a command runs from its payload through the port to real
 * files on disk. Port, opener and main window are process-wide settings: the first two must be set
 * before a call, and the window before a watcher can report to the page.
 */
#include "installations/content/content_commands.h"

#include <gtest/gtest.h>

#include "command/main_window.h"
#include "store/installations_port.h"
#include "core/runtime.h"
#include "entry_reader_fake.h"
#include "serde/json.h"
#include "support/command_call.h"
#include "support/event_recorder.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::installations::content {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Knows a single installation, so a payload with any other id takes the commands' not-found path.
// It also records the counts that a listing reports back.
class OneInstallation final : public store::InstallationsPort {
 public:
  explicit OneInstallation(fs::path game_dir) : game_dir_(std::move(game_dir)) {}
  std::optional<std::vector<store::InstallationPlace>> list() const override {
    return std::vector<store::InstallationPlace>{{"inst", game_dir_}};
  }
  serde::RawJson apply_snapshot(const std::string&, const store::Snapshot&) override { return {}; }
  void set_content_count(const std::string& id, std::string_view key,
                         std::uint64_t count) override {
    // Joins id, key and count into one text, such as "inst:mods=2", so a test can compare all
    // reports, and how many there were, at once.
    counts.push_back(id + ":" + std::string(key) + "=" + std::to_string(count));
  }
  std::vector<std::string> counts;

 private:
  fs::path game_dir_;
};

class ContentCommands : public test::TempHomeTest {
 protected:
  void SetUp() override {
    game_ = fs::path(std::getenv("HOME")) / "instances" / "inst";
    port_ = std::make_shared<OneInstallation>(game_);
    store::set_installations_port(port_);
    // Decides by file name alone, so the bytes the tests write into a jar do not matter. Any file
    // but icon.jar is an unreadable archive, which is listed under its file name with the version
    // "?".
    set_archive_opener([](const fs::path& path) -> std::optional<EntryReader> {
      if (path.filename() != "icon.jar") return std::nullopt;
      return testing::archive_of(
          {{"fabric.mod.json", R"({"name":"Iconic","icon":"/i.png"})"}, {"i.png", "PNG"}});
    });
  }
  // The port is shared by the whole process, so it is taken out before the next test can meet this
  // one's installation.
  void TearDown() override { store::set_installations_port(nullptr); }

  command::Answer call(std::string_view name, std::string payload) {
    return test::call_command(content_commands(), name, std::move(payload), runtime_);
  }

  Runtime runtime_{2};
  fs::path game_;
  std::shared_ptr<OneInstallation> port_;
};

TEST_F(ContentCommands, ListsToggleAndIconsGoThroughTheInstallationsFolders) {
  write_file(game_ / "mods" / "icon.jar", "jar");
  write_file(game_ / "mods" / "plain.jar", "jar");
  const auto listed = call("get_installation_mods", R"({"id":"inst"})");
  ASSERT_EQ(listed.kind, command::Answer::Kind::kJson);
  EXPECT_NE(listed.body.find(R"("name":"Iconic")"), std::string::npos) << listed.body;
  EXPECT_NE(listed.body.find(R"("name":"plain","version":"?")"), std::string::npos);
  EXPECT_EQ(port_->counts, std::vector<std::string>{"inst:mods=2"});
  // The icon is looked up without the leading slash of "/i.png". The bytes PNG give UE5H in
  // base64.
  EXPECT_EQ(call("get_mod_icon", R"({"id":"inst","filename":"icon.jar"})").body,
            R"("data:image/png;base64,UE5H")");
  EXPECT_EQ(call("get_mod_icon", R"({"id":"inst","filename":"plain.jar"})").body, "null");

  // The answer is the file's new name, which later calls must use: the delete below works on
  // plain.jar.disabled.
  EXPECT_EQ(call("toggle_mod", R"({"id":"inst","filename":"plain.jar"})").body,
            R"("plain.jar.disabled")");
  const auto hostile = call("toggle_mod", R"({"id":"inst","filename":"../../x.jar"})");
  EXPECT_EQ(hostile.kind, command::Answer::Kind::kError);
  EXPECT_EQ(hostile.body, "Invalid filename");
  EXPECT_EQ(call("delete_mod", R"({"id":"inst","filename":"plain.jar.disabled"})").body, "null");
  EXPECT_FALSE(fs::exists(game_ / "mods" / "plain.jar.disabled"));

  // Commands that change or watch a folder answer with an error for an unknown id, even when there
  // is nothing to add. The two calls after the loop show the milder answers: an empty list and
  // null.
  for (const auto& [name, payload] : std::vector<std::pair<std::string, std::string>>{
           {"toggle_mod", R"({"id":"none","filename":"a.jar"})"},
           {"delete_shader", R"({"id":"none","filename":"a.zip"})"},
           {"add_resourcepack_files", R"({"id":"none","paths":[]})"},
           {"watch_mods_dir", R"({"id":"none"})"},
           {"clear_installation_mods", R"({"id":"none"})"}}) {
    const auto answer = call(name, payload);
    EXPECT_EQ(answer.body, "Installation not found") << name;
  }
  EXPECT_EQ(call("get_installation_shaders", R"({"id":"none"})").body, "[]");
  EXPECT_EQ(call("show_mod_file", R"({"id":"none","filename":"a.jar"})").body, "null");
}

TEST_F(ContentCommands, AddedFilesAreLinkedFromTheStoreAndWatchersReachThePage) {
  auto events = std::make_shared<test::EventRecorder>();
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(*events));
  // The watcher starts before the file is added, so that placing the file is what raises the event
  // awaited below.
  EXPECT_EQ(call("watch_shaders_dir", R"({"id":"inst"})").body, "null");
  write_file(fs::path(std::getenv("HOME")) / "in" / "bsl.zip", "shader");
  // The path is written through the serializer, so characters that JSON must escape cannot break
  // the payload.
  EXPECT_EQ(
      call("add_shader_files",
           R"({"id":"inst","paths":[)" +
               serde::to_json((fs::path(std::getenv("HOME")) / "in" / "bsl.zip").string()) + "]}")
          .body,
      "null");
  EXPECT_EQ(read_file(game_ / "shaderpacks" / "bsl.zip"), "shader");
  EXPECT_EQ(fs::hard_link_count(game_ / "shaderpacks" / "bsl.zip"), 2u);
  // The event is not part of the command's answer and may come later, hence the wait. Its payload
  // is the installation's id, not a path.
  ASSERT_TRUE(events->wait_for("shaders:changed"));
  EXPECT_EQ(events->payloads("shaders:changed").at(0), "inst");
  EXPECT_EQ(call("unwatch_shaders_dir", R"({"id":"inst"})").body, "null");
  // A shader pack is already in place, yet the answer is false: it depends on the mods folder,
  // where the Iris jar then turns it to true.
  EXPECT_EQ(call("installation_supports_shaders", R"({"id":"inst"})").body, "false");
  write_file(game_ / "mods" / "iris-1.0.jar", "x");
  EXPECT_EQ(call("installation_supports_shaders", R"({"id":"inst"})").body, "true");
  // The window is global, but its handle was built on this test's recorder, so it is closed while
  // the recorder still exists.
  command::MAIN_WINDOW.get()->close();
}

}  // namespace
}  // namespace fernwick::installations::content
