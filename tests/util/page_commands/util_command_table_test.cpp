/*
 * Runs the page commands by name with a JSON payload and checks the kind and body of each answer,
 * along with the files, server and opener calls they lead to. The fixture's call finds the command
 * in the table and waits for its task on the fixture's runtime. One temporary home serves the
 * whole binary, so what a test writes there is still present for the next. The opener, in
 * contrast, is set and cleared around each test.
 */
#include "util/page_commands/util_command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <boost/url/parse.hpp>

#include "config/network_settings.h"
#include "core/runtime.h"
#include "platform/opener.h"
#include "support/fake_http_server.h"
#include "support/temp_home.h"
#include "util/paste/paste_service.h"
#include "util/raw_client.h"
#include "util/video/animations.h"

namespace fernwick::util {
namespace {

namespace fs = std::filesystem;

// The settings, the data directories and the video server are process-wide, so every case of
// this binary shares one temporary home.
class SharedHome : public ::testing::Environment {
 public:
  void SetUp() override { home_.emplace(); }
  void TearDown() override { home_.reset(); }
  // Usable only between SetUp and TearDown, since home_ is empty outside them.
  static const fs::path& path() { return home_->path(); }

 private:
  static inline std::optional<test::TempHome> home_;
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Registering it during
// static initialization puts it in place before the tests run, and its SetUp comes before the
// first test.
[[maybe_unused]] const auto* const kSharedHome =
    ::testing::AddGlobalTestEnvironment(new SharedHome);

class UtilCommandsTest : public ::testing::Test {
 protected:
  static const fs::path& home() { return SharedHome::path(); }
  // The opener is process-wide and is given the address of a fixture member, so TearDown clears it
  // before that member is destroyed.
  void SetUp() override { platform::set_opener(&opener_); }
  void TearDown() override { platform::set_opener(nullptr); }

  command::Answer call(std::string_view name, std::string payload = "{}") {
    for (const command::Command& c : table_) {
      if (c.name == name) {
        return runtime_.block_on(c.task(command::Call{std::string(name),
                                                      command::Payload::json(std::move(payload))}));
      }
    }
    // A misspelled name fails the test but still returns an answer, so the caller's later checks
    // can run.
    ADD_FAILURE() << "no command " << name;
    return command::Answer::null();
  }

  platform::RecordingOpener opener_;
  command::CommandTable table_ = util_commands();
  Runtime runtime_{2};
};

TEST_F(UtilCommandsTest, AnimationUrlsPointAtOneRunningServer) {
  const command::Answer main = call("get_main_animation");
  const command::Answer coop = call("get_coop_animation");
  ASSERT_EQ(main.kind, command::Answer::Kind::kJson) << main.body;
  // The body is a JSON string, so its first and last characters are the quotes. The text is kept
  // in a variable because parse_uri returns a view into it, and url is used until the end of the
  // test.
  const std::string text = main.body.substr(1, main.body.size() - 2);
  const auto url = boost::urls::parse_uri(text);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), "127.0.0.1");
  EXPECT_EQ(url->path(), "/video");
  // The second URL must carry the port of the first, which shows that both commands point at one
  // server.
  EXPECT_EQ(coop.body, "\"http://127.0.0.1:" + std::string(url->port()) + "/coop-video\"");

  const std::string answer = testing::exchange(
      url->port_number(),
      "GET /video HTTP/1.1\r\nHost: 127.0.0.1:" + std::string(url->port()) + "\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with(main_animation()));
}

TEST_F(UtilCommandsTest, MediaSelectionIsStoredInTheSettingsFile) {
  fs::create_directories(home() / "pics");
  // The upper-case extension is deliberate: the stored name is expected as Sunset.png, with the
  // extension lowered.
  std::ofstream(home() / "pics" / "Sunset.PNG") << "png";
  const command::Answer added =
      call("add_main_media", R"({"path":")" + (home() / "pics" / "Sunset.PNG").string() + "\"}");
  ASSERT_EQ(added.kind, command::Answer::Kind::kJson) << added.body;
  EXPECT_TRUE(added.body.starts_with(R"({"name":"Sunset.png","url":"http://127.0.0.1:)"));
  EXPECT_TRUE(added.body.ends_with(R"(","kind":"image"})"));

  // Adding a file does not select it.
  EXPECT_EQ(call("get_main_media").body, "null");
  EXPECT_EQ(call("select_main_media", R"({"name":"Sunset.png"})").kind,
            command::Answer::Kind::kJson);
  // Reads the file again at each call, so the checks see what is on disk at that moment.
  auto settings = [&] {
    std::ifstream file(home() / ".fernwick" / "common.json");
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  EXPECT_NE(settings().find(R"("main_media":"Sunset.png")"), std::string::npos) << settings();
  EXPECT_TRUE(call("get_main_media").body.starts_with(R"({"name":"Sunset.png")"));

  // From the media folder this name would lead one level up, to the settings file itself.
  const command::Answer refused = call("select_main_media", R"({"name":"../common.json"})");
  EXPECT_EQ(refused.kind, command::Answer::Kind::kError);
  EXPECT_EQ(refused.body, "invalid media name");

  EXPECT_EQ(call("delete_main_media", R"({"name":"Sunset.png"})").body, "null");
  EXPECT_FALSE(fs::exists(home() / ".fernwick" / "media" / "Sunset.png"));
  // Deleting the selected file must clear the selection too, or the settings would name a file
  // that is gone.
  EXPECT_EQ(settings().find(R"("main_media":"Sunset.png")"), std::string::npos);
  // Holds only while no other test of this binary leaves media behind in the shared home.
  EXPECT_EQ(call("list_main_media").body, "[]");

  EXPECT_EQ(call("open_main_media_dir").body, "null");
  EXPECT_EQ(opener_.calls().size(), 1u);
}

TEST_F(UtilCommandsTest, FontsAndLogUploadAnswerThroughTheFrame) {
  // The installed fonts depend on the machine, so only the start of a JSON array is checked.
  const command::Answer fonts = call("get_installed_font_families");
  EXPECT_EQ(fonts.kind, command::Answer::Kind::kJson);
  EXPECT_TRUE(fonts.body.starts_with("[")) << fonts.body;

  // Content of nothing but whitespace is answered with an error, so this case needs no paste
  // server.
  const command::Answer blank = call("upload_logs_to_pastebin", R"({"content":"  \n "})");
  EXPECT_EQ(blank.kind, command::Answer::Kind::kError);
  EXPECT_EQ(blank.body, "Нечего выгружать");
}

// The default setting and the service constant are defined apart; this fails if one changes
// without the other.
TEST(PasteSettingDefault, SelectsTheLogPasteService) {
  EXPECT_EQ(config::NetworkSettings{}.pastebin_service, kLogPasteService);
}

// A 404 or 407 still proves that something answered, so the command returns the status as a JSON
// number and keeps the error kind for requests that get no response.
TEST_F(UtilCommandsTest, ProxyCheckAnswersAnyStatusAndFailsOnlyWithoutAnAnswer) {
  test::FakeHttpServer server;
  server.on("GET", "/missing").reply(test::FakeResponse::text(404, "gone"));
  server.on("GET", "/auth").reply(test::FakeResponse::text(407, "proxy auth"));

  for (const auto& [path, status] : {std::pair{"/missing", "404"}, std::pair{"/auth", "407"}}) {
    const command::Answer answer =
        call("check_proxy_connection", R"({"url":")" + server.url(path) + R"("})");
    EXPECT_EQ(answer.kind, command::Answer::Kind::kJson) << answer.body;
    EXPECT_EQ(answer.body, status);
  }
  // A single request shows that an error status is not retried.
  EXPECT_EQ(server.count("/missing"), 1u);

  const command::Answer bad = call("check_proxy_connection", R"({"url":"not a url"})");
  EXPECT_EQ(bad.kind, command::Answer::Kind::kError);
  EXPECT_TRUE(bad.body.starts_with("invalid URL `not a url`")) << bad.body;
}

}  // namespace
}  // namespace fernwick::util
