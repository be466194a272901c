/*
 * Calls the media commands by name and checks each answer together with its effect on the running
 * server, the settings file, the media folder and the opener. The home lives as long as the whole
 * test run, so what one test leaves in the media folder or the settings is seen by the next. For
 * that reason a test that adds a file also deletes it. The opener, the command table and the
 * runtime belong to the single test.
 */
#include "media/media_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <boost/url/parse.hpp>

#include "core/runtime.h"
#include "media/animations.h"
#include "platform/opener.h"
#include "support/command_call.h"
#include "support/raw_client.h"
#include "support/temp_home.h"

namespace fernwick::media {
namespace {

namespace fs = std::filesystem;

// The settings, the data directories and the video server are process-wide, so every case of
// this binary shares one temporary home.
class SharedHome : public ::testing::Environment {
 public:
  // The home is made here and not with the static object, so it exists from just before the first
  // test until after the last. Calling path outside that span would read an empty optional.
  void SetUp() override { home_.emplace(); }
  void TearDown() override { home_.reset(); }
  static const fs::path& path() { return home_->path(); }

 private:
  static inline std::optional<test::TempHome> home_;
};
// Registration happens while statics are initialised, before the tests run. GoogleTest takes
// ownership of the object and deletes it.
[[maybe_unused]] const auto* const kSharedHome =
    ::testing::AddGlobalTestEnvironment(new SharedHome);

class MediaCommandsTest : public ::testing::Test {
 protected:
  static const fs::path& home() { return SharedHome::path(); }
  // The process-wide opener points into this fixture, so TearDown must take it back before the
  // fixture is destroyed.
  void SetUp() override { platform::set_opener(&opener_); }
  void TearDown() override { platform::set_opener(nullptr); }

  command::Answer call(std::string_view name, std::string payload = "{}") {
    return test::call_command(table_, name, std::move(payload), runtime_);
  }

  platform::RecordingOpener opener_;
  command::CommandTable table_ = media_commands();
  Runtime runtime_{2};
};

TEST_F(MediaCommandsTest, AnimationUrlsPointAtOneRunningServer) {
  const command::Answer main = call("get_main_animation");
  const command::Answer coop = call("get_coop_animation");
  ASSERT_EQ(main.kind, command::Answer::Kind::kJson) << main.body;
  // The answer is a JSON string. Cutting the first and last character removes the quotes and
  // leaves the plain URL.
  const std::string text = main.body.substr(1, main.body.size() - 2);
  const auto url = boost::urls::parse_uri(text);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), "127.0.0.1");
  EXPECT_EQ(url->path(), "/video");
  // The expected text reuses the port of the first answer, so a second server on another port
  // would fail here.
  EXPECT_EQ(coop.body, "\"http://127.0.0.1:" + std::string(url->port()) + "/coop-video\"");

  // The Host header has to name the server's own address and port, or the request is refused.
  const std::string answer = test::exchange(
      url->port_number(),
      "GET /video HTTP/1.1\r\nHost: 127.0.0.1:" + std::string(url->port()) + "\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with(main_animation()));
}

TEST_F(MediaCommandsTest, MediaSelectionIsStoredInTheSettingsFile) {
  fs::create_directories(home() / "pics");
  std::ofstream(home() / "pics" / "Sunset.PNG") << "png";
  // The path goes into the JSON text without escaping, so it must hold no quote or backslash.
  const command::Answer added =
      call("add_main_media", R"({"path":")" + (home() / "pics" / "Sunset.PNG").string() + "\"}");
  ASSERT_EQ(added.kind, command::Answer::Kind::kJson) << added.body;
  // The port and the value after v= change from run to run, so only the text around them is
  // compared.
  EXPECT_TRUE(added.body.starts_with(R"({"name":"Sunset.png","url":"http://127.0.0.1:)"));
  EXPECT_TRUE(added.body.ends_with(R"(","kind":"image"})"));

  // Adding alone selects nothing.
  EXPECT_EQ(call("get_main_media").body, "null");
  EXPECT_EQ(call("select_main_media", R"({"name":"Sunset.png"})").kind,
            command::Answer::Kind::kJson);
  // Opens the file anew on each use, so the checks see what has reached the disk.
  auto settings = [&] {
    std::ifstream file(home() / ".fernwick" / "common.json");
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  EXPECT_NE(settings().find(R"("main_media":"Sunset.png")"), std::string::npos) << settings();
  EXPECT_TRUE(call("get_main_media").body.starts_with(R"({"name":"Sunset.png")"));

  // Seen from the media folder this name leads to the settings file, which does exist, so the
  // refusal comes from the name.
  const command::Answer refused = call("select_main_media", R"({"name":"../common.json"})");
  EXPECT_EQ(refused.kind, command::Answer::Kind::kError);
  EXPECT_EQ(refused.body, "invalid media name");

  // Deleting the selected file also takes its name out of the settings.
  EXPECT_EQ(call("delete_main_media", R"({"name":"Sunset.png"})").body, "null");
  EXPECT_FALSE(fs::exists(home() / ".fernwick" / "media" / "Sunset.png"));
  EXPECT_EQ(settings().find(R"("main_media":"Sunset.png")"), std::string::npos);
  EXPECT_EQ(call("list_main_media").body, "[]");

  EXPECT_EQ(call("open_main_media_dir").body, "null");
  EXPECT_EQ(opener_.calls().size(), 1u);
}

TEST_F(MediaCommandsTest, APathWithANulByteCopiesNothing) {
  // The system would cut the path at the NUL and copy the file before it, which passed the
  // extension check by the part after it.
  std::ofstream(home() / "private.txt") << "not media";
  const command::Answer refused = call(
      "add_main_media", R"({"path":")" + (home() / "private.txt").string() + R"(\u0000.png"})");
  EXPECT_EQ(refused.kind, command::Answer::Kind::kError);
  EXPECT_EQ(refused.body, "path contains a NUL byte");
  // This holds only while the shared media folder is empty, so a copy made under any listed name
  // would show.
  EXPECT_EQ(call("list_main_media").body, "[]");
}

}  // namespace
}  // namespace fernwick::media
