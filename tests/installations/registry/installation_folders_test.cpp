/*
 * Opens installation folders, subfolders of .minecraft and icon files through a replaceable
 * opener, and adds a server to an installation's list. The opener records its calls, so the tests
 * compare what would have been opened with what was created on disk. A second opener that fails
 * each time shows how the error reaches the caller.
 */
#include "installations/registry/installation_folders.h"

#include "nbt/server_list.h"
#include "platform/opener.h"
#include "platform/platform_error.h"
#include "service_fixture.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using Call = platform::RecordingOpener::Call;
using test::error_of;

// Puts the recording opener in place for the length of one test. set_opener gets a plain pointer,
// so the destructor takes it back before opener_ itself is destroyed.
class InstallationFoldersTest : public test::ServiceTest {
 protected:
  InstallationFoldersTest() { platform::set_opener(&opener_); }
  ~InstallationFoldersTest() override { platform::set_opener(nullptr); }
  platform::RecordingOpener opener_;
};

TEST_F(InstallationFoldersTest, FoldersAreCreatedThenOpened) {
  load({"a"});
  open_installation_folder(service_, "a", InstallationFolder::kLogs);
  open_installation_folder(service_, "a", InstallationFolder::kGameDir);
  // An unknown id neither throws nor opens anything, which is why two calls are expected below and
  // not three.
  open_installation_folder(service_, "missing", InstallationFolder::kScreenshots);
  EXPECT_TRUE(fs::is_directory(installations() / "a" / "logs"));
  EXPECT_EQ(opener_.calls(),
            (std::vector<Call>{{"open_path", (installations() / "a" / "logs").string()},
                               {"open_path", (installations() / "a").string()}}));
}

// An opener that cannot reach a desktop.
class NoDesktopOpener final : public platform::Opener {
 public:
  // All three ways of opening end in the same error naming the target, so a test can compare the
  // full message and see which path was asked for.
  void open_path(const fs::path& path) override { fail(path.string()); }
  void open_url(const std::string& url) override { fail(url); }
  void reveal_file(const fs::path& file) override { fail(file.string()); }

 private:
  static void fail(const std::string& target) {
    throw platform::PlatformError("No desktop session to open " + target + " in");
  }
};

TEST_F(InstallationFoldersTest, AFolderThatCouldNotBeOpenedIsReportedNotClaimed) {
  load({"a"});
  NoDesktopOpener opener;
  platform::set_opener(&opener);
  const std::string folder = (installations() / "a").string();
  // The caller adds what it was trying to do and keeps the opener's own reason behind it.
  EXPECT_EQ(
      error_of([&] { open_installation_folder(service_, "a", InstallationFolder::kGameDir); }),
      "Failed to open installation directory: No desktop session to open " + folder + " in");
  EXPECT_EQ(error_of([&] { open_minecraft_subdir(service_, "saves"); }),
            "Failed to open minecraft subdir: No desktop session to open " +
                (root_ / ".minecraft" / "saves").string() + " in");
  // The failing opener is a local object, so the fixture's own goes back in before that one leaves
  // scope.
  platform::set_opener(&opener_);
}

TEST_F(InstallationFoldersTest, MinecraftSubdirStaysInsideTheGameFolder) {
  load({});
  // Each of these is passed over without an error: the empty text, climbs such as "a/../../x",
  // which ends one level above the start, absolute paths, and Windows forms that would be ordinary
  // file names here.
  for (const char* bad :
       {"", "..", "../x", "a/../../x", "/etc", "C:\\Windows", "C:x", "a\\..\\b"}) {
    open_minecraft_subdir(service_, bad);
  }
  EXPECT_TRUE(opener_.calls().empty());
  // The text is judged before any folder is made, so not even .minecraft itself has appeared. The
  // nested path below then creates its missing parents too.
  EXPECT_FALSE(fs::exists(root_ / ".minecraft"));
  open_minecraft_subdir(service_, "resourcepacks/inner");
  EXPECT_TRUE(fs::is_directory(root_ / ".minecraft" / "resourcepacks" / "inner"));
  EXPECT_EQ(opener_.calls().size(), 1u);
}

TEST_F(InstallationFoldersTest, IconRevealAndServerList) {
  load({"a"});
  // An empty path and a file that does not exist are both ignored; only the picture written below
  // reaches the opener.
  show_installation_icon("");
  show_installation_icon((root_ / "absent.png").string());
  fernwick::test::write_file(root_ / "icons" / "x.png", "x");
  show_installation_icon((root_ / "icons" / "x.png").string());
  EXPECT_EQ(opener_.calls(),
            (std::vector<Call>{{"reveal_file", (root_ / "icons" / "x.png").string()}}));

  EXPECT_EQ(error_of([&] { add_server_to_list(service_, "nope", "h", "n"); }),
            "servers.menu.noInstallation");
  // The address comes before the name in this call, while the entry read back holds the name
  // first.
  add_server_to_list(service_, "a", "play.example", "Play");
  EXPECT_EQ(nbt::read_server_list(installations() / "a" / "servers.dat"),
            (std::vector<nbt::ServerEntry>{{"Play", "play.example"}}));
}

}  // namespace
}  // namespace fernwick::installations::registry
