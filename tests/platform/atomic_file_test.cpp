/*
 * Checks that files written through a temporary name end up whole, or leave what was there
 * untouched. Each test gets a fresh folder, writes into it, then compares contents and the sorted
 * list of names, so a forgotten temporary file shows up as an extra name. Links are followed or
 * replaced depending on the mode, and failures are forced with a file size limit, a folder in the
 * way and a missing folder. The last tests tie the form of temporary names to the cleanup that
 * recognises them.
 */
#include "platform/atomic_file.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_error.h"
#include "support/files.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

using test::read_file;

class AtomicFileTest : public ::testing::Test {
 protected:
  // Sorted because directory iteration has no fixed order. It lists direct entries of any kind, so
  // folders, links and leftovers count, but not what lies inside a subfolder.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

  // Must stay declared above folder_, which is initialised from it.
  test::TempFolder temp_{"fw-atomic"};
  fs::path folder_ = temp_.path();
};

TEST_F(AtomicFileTest, ReplacesContentsAndLeavesNoTemporaryFile) {
  const auto target = folder_ / "common.json";
  atomic_write_file(target, "old");
  atomic_write_file(target, "{\"new\":true}", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(target), "{\"new\":true}");
  EXPECT_EQ(names(), std::vector<std::string>{"common.json"});
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A user who keeps a file elsewhere and links it in (settings in a dotfiles folder, one
// options.txt shared by several game folders) keeps the link: the file it names is replaced.
TEST_F(AtomicFileTest, ALinkIsWrittenThroughAndStaysALink) {
  struct Case {
    const char* what;
    fs::path link_target;  // relative to the link's folder unless absolute
  };
  const fs::path shared = folder_ / "elsewhere" / "shared.txt";
  const Case cases[] = {
      {"a relative link", "elsewhere/shared.txt"},
      {"an absolute link", shared},
      {"a link to a link", "second-link"},
  };
  fs::create_directories(shared.parent_path());
  fs::create_symlink("elsewhere/shared.txt", folder_ / "second-link");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(shared, "old");
    const auto link = folder_ / "options.txt";
    // Removes the link itself, not the file it names. From the second round on, a plain file
    // stands here, left by the kReplaceLink write that ends the previous round; creating the
    // symlink would fail over it.
    fs::remove(link);
    fs::create_symlink(c.link_target, link);
    atomic_write_file(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.link_target);
    EXPECT_EQ(read_file(shared), "new");
    // Looks for leftovers beside the link; the count after it looks beside the shared file, the
    // other place a temporary file could have been made.
    EXPECT_EQ(names(), (std::vector<std::string>{"elsewhere", "options.txt", "second-link"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.parent_path()), fs::directory_iterator()),
              1);

    atomic_write_file(link, "stored", kDefaultFileMode, LinkedTarget::kReplaceLink);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(link), "stored");
    EXPECT_EQ(read_file(shared), "new");
  }
}

// A link that leads nowhere (dangling, or round in a circle) is replaced by the file as before.
TEST_F(AtomicFileTest, ALinkThatLeadsNowhereIsReplacedByTheFile) {
  // The link is itself called options.txt, so the second value makes it point at itself, while the
  // first names a file that does not exist.
  for (const char* pointing_at : {"missing.txt", "options.txt"}) {
    SCOPED_TRACE(pointing_at);
    const auto link = folder_ / "options.txt";
    fs::remove(link);
    fs::create_symlink(pointing_at, link);
    atomic_write_file(link, "new");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(link), "new");
  }
}

/// Makes every write past 16 bytes fail with EFBIG instead of killing the process.
class SmallFileLimit {
 public:
  SmallFileLimit() {
    // The default action of SIGXFSZ ends the process; when it is ignored, the write returns EFBIG,
    // which the code under test can report.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    // Lowers the soft limit and keeps the hard one, so an unprivileged process can raise it again
    // in the destructor.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // The limit goes back before the signal handler, so no write can meet the small limit with the
  // old signal action in place.
  ~SmallFileLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndRemovesTheTemporaryOne) {
  const auto target = folder_ / "installations.json";
  struct Case {
    const char* label;
    std::function<void()> arrange;
    fs::path write_to;
    bool small_file_limit;
    const char* reason;
  };
  const std::string big(4096, 'n');
  const Case cases[] = {
      {"disk refuses the bytes", [] {}, target, true, "File too large"},
      {"target is a folder in use", [&] { fs::create_directories(folder_ / "taken" / "inside"); },
       folder_ / "taken", false, "Is a directory"},
      {"folder missing", [] {}, folder_ / "missing" / "x.json", false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    atomic_write_file(target, "old contents");
    c.arrange();
    // Taken after arrange(), so the folder "taken" made by the second case belongs to the expected
    // names and is not mistaken for a leftover.
    const auto before = names();
    try {
      // Declared inside the try block so that unwinding lifts the limit before the catch body runs
      // and reports. The 4096 bytes exceed the limit of 16, while "old contents" was written
      // before it applied.
      std::optional<SmallFileLimit> limit;
      if (c.small_file_limit) limit.emplace();
      atomic_write_file(c.write_to, big);
      ADD_FAILURE() << c.label << ": expected a failure";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.what(), "Failed to write " + c.write_to.string() + ": " + c.reason) << c.label;
    }
    EXPECT_EQ(read_file(target), "old contents") << c.label;
    EXPECT_EQ(names(), before) << c.label;
  }
}

// A set of new files: each is written whole; one whose name is taken (a file or a link left
// there) fails the set with its name and nothing behind the name is changed.
TEST_F(AtomicFileTest, NewFilesAreWrittenWholeAndNeverOverAnythingThere) {
  const std::string big(300000, 'x');
  const std::vector<NewFile> files = {{folder_ / "a.png", "png bytes"}, {folder_ / "b.gif", big}};
  write_new_files(files);
  EXPECT_EQ(read_file(folder_ / "a.png"), "png bytes");
  EXPECT_EQ(read_file(folder_ / "b.gif"), big);
  EXPECT_EQ(fs::status(folder_ / "a.png").permissions() & fs::perms::others_write, fs::perms::none);

  test::write_file(temp_ / "outside.txt", "kept");
  fs::create_directory(folder_ / "again");
  fs::create_symlink(temp_ / "outside.txt", folder_ / "again" / "b.gif");
  // The first name is free and the second is taken by a link, so the error must name b.gif. A
  // write that followed the link would change outside.txt from "kept" to "new".
  const std::vector<NewFile> again = {{folder_ / "again" / "a.png", "new"},
                                      {folder_ / "again" / "b.gif", "new"}};
  try {
    write_new_files(again);
    ADD_FAILURE() << "no failure";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Failed to write " + (folder_ / "again" / "b.gif").string() + ": File exists");
  }
  EXPECT_EQ(read_file(temp_ / "outside.txt"), "kept");
}

TEST_F(AtomicFileTest, TemporaryNameKeepsTheTargetsNameInFrontAndHidesItsExtension) {
  const auto temp = temporary_path_beside(folder_ / "mods" / "sodium.jar");
  EXPECT_EQ(temp.parent_path(), folder_ / "mods");
  EXPECT_TRUE(temp.filename().string().starts_with("sodium.jar.tmp-")) << temp;
  // The last dot is the one before "tmp-", so a search for .jar files passes over an unfinished
  // download or copy.
  EXPECT_NE(temp.extension(), ".jar");
  EXPECT_NE(temp, temporary_path_beside(folder_ / "mods" / "sodium.jar"));
}

TEST_F(AtomicFileTest, StaleTemporariesOfKilledWritesAreRemovedAndNothingElse) {
  // The first two names must go: a target name, ".tmp-" and 16 lowercase hex digits, once spelled
  // out and once made by temporary_path_beside, so generator and cleanup cannot drift apart. The
  // others must stay: no suffix, four digits instead of 16, nothing before ".tmp-", and uppercase
  // digits.
  for (const fs::path& name :
       {fs::path("common.json.tmp-0123456789abcdef"),
        temporary_path_beside(folder_ / "secrets.bin").filename(), fs::path("common.json"),
        fs::path("notes.tmp-0123"), fs::path(".tmp-0123456789abcdef"),
        fs::path("mod.jar.tmp-0123456789ABCDEF")}) {
    test::write_file(folder_ / name, "x");
  }
  // A folder with a matching name stays, and so does a matching file one level down, as the
  // cleanup does not descend.
  fs::create_directories(folder_ / "saves.tmp-0123456789abcdef");
  test::write_file(folder_ / "sub" / "a.json.tmp-0123456789abcdef", "x");
  remove_stale_temporaries(folder_);
  EXPECT_EQ(names(), (std::vector<std::string>{".tmp-0123456789abcdef", "common.json",
                                               "mod.jar.tmp-0123456789ABCDEF", "notes.tmp-0123",
                                               "saves.tmp-0123456789abcdef", "sub"}));
  EXPECT_TRUE(fs::exists(folder_ / "sub" / "a.json.tmp-0123456789abcdef"));
}

}  // namespace
}  // namespace fernwick::platform
