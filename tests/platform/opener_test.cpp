#include "platform/opener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_error.h"
#include "support/files.h"
#include "support/wait_until.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

/// Puts a fake xdg-open first on PATH that appends its arguments to a file.
class FakeXdgOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "bin");
    const auto script = folder_ / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \""
                          << (folder_ / "opened").string() << ".part\"\nmv \""
                          << (folder_ / "opened").string() << ".part\" \""
                          << (folder_ / "opened").string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    old_path_ = std::getenv("PATH");
    setenv("PATH", ((folder_ / "bin").string() + ":" + old_path_).c_str(), 1);
    const char* display = std::getenv("DISPLAY");
    old_display_ = display ? std::optional<std::string>(display) : std::nullopt;
    setenv("DISPLAY", ":0", 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    if (old_display_)
      setenv("DISPLAY", old_display_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

  /// The argument line of the one xdg-open call, once it has run; "" when it never ran.
  std::string opened() const {
    if (!test::wait_until([&] { return fs::exists(folder_ / "opened"); })) return "";
    return test::read_file(folder_ / "opened");
  }

  test::TempFolder temp_{"fw-opener"};
  fs::path folder_ = temp_.path();
  std::string old_path_;
  std::optional<std::string> old_display_;
};

TEST_F(FakeXdgOpen, RevealOpensTheParentFolder) {
  XdgOpener().reveal_file(folder_ / "logs" / "Fernwick.log");
  EXPECT_EQ(opened(), (folder_ / "logs").string() + "\n");
}

TEST_F(FakeXdgOpen, PathsAreAbsoluteSoTheyCannotPassAsOptions) {
  const auto cwd = fs::current_path();
  fs::current_path(folder_);
  XdgOpener().open_path("--help");
  fs::current_path(cwd);
  EXPECT_EQ(opened(), (folder_ / "--help").string() + "\n");
}

// An xdg-open that starts but finds nothing to open the address in: the watcher hears why.
TEST_F(FakeXdgOpen, AWatchedAddressThatDoesNotOpenIsReportedWithWhy) {
  std::ofstream(folder_ / "bin" / "xdg-open") << "#!/bin/sh\nexit 3\n";
  std::mutex mutex;
  std::optional<std::string> why;
  XdgOpener().open_url_watched("https://example.org/sign-in", [&](const std::string& text) {
    std::lock_guard lock(mutex);
    why = text;
  });
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(mutex);
    return why.has_value();
  }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(*why, "xdg-open exited with code 3");
}

// The page's own opening of an address waits to hear how it went: an xdg-open that ends well or
// still runs after the patience (it waits for the browser it started) handed it over; one that
// finds no browser says why.
TEST_F(FakeXdgOpen, AnAnsweredAddressTellsHowTheHandOverWent) {
  struct Case {
    const char* what;
    const char* script;
    std::optional<std::string> why_not;
  };
  const Case cases[] = {
      {"handed over", "exit 0", std::nullopt},
      {"no browser", "exit 3", "xdg-open exited with code 3"},
      {"waits for the browser", "exec sleep 30", std::nullopt},
  };
  for (const auto& c : cases) {
    std::ofstream(folder_ / "bin" / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
    std::mutex mutex;
    std::vector<std::optional<std::string>> answers;
    XdgOpener().open_url_answered("https://example.org/sign-in", std::chrono::milliseconds(300),
                                  [&](const std::optional<std::string>& why_not) {
                                    std::lock_guard lock(mutex);
                                    answers.push_back(why_not);
                                  });
    ASSERT_TRUE(test::wait_until([&] {
      std::lock_guard lock(mutex);
      return !answers.empty();
    })) << c.what;
    std::lock_guard lock(mutex);
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>{c.why_not}) << c.what;
  }
}

// Headless, there is nothing to open a folder in: the caller hears it instead of nobody.
TEST_F(FakeXdgOpen, WithoutADesktopNothingIsStartedAndTheCallerIsTold) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::optional<std::string> old_wayland =
      wayland ? std::optional<std::string>(wayland) : std::nullopt;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  try {
    XdgOpener().open_path(folder_ / "mods");
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_EQ(std::string(error.what()),
              "No desktop session to open " + (folder_ / "mods").string() + " in");
  }
  if (old_wayland) setenv("WAYLAND_DISPLAY", old_wayland->c_str(), 1);
  EXPECT_FALSE(fs::exists(folder_ / "opened"));
}

TEST(OpenerTest, ReplacementRecordsCallsInOrder) {
  RecordingOpener recorder;
  set_opener(&recorder);
  opener().open_path("/home/u/.fernwick/installations");
  opener().reveal_file("/home/u/.fernwick/logs/Fernwick.log");
  opener().open_url("https://example.org/a b");
  set_opener(nullptr);
  const std::vector<RecordingOpener::Call> expected{
      {"open_path", "/home/u/.fernwick/installations"},
      {"reveal_file", "/home/u/.fernwick/logs/Fernwick.log"},
      {"open_url", "https://example.org/a b"},
  };
  EXPECT_EQ(recorder.calls(), expected);
  EXPECT_NE(&opener(), &recorder);
}

}  // namespace
}  // namespace fernwick::platform
