/*
 * Sends account commands through the real dispatcher, with a fake identity service behind them, a
 * callback listener for the sign-in and a profiles file in a temporary home. The suite has one
 * long test whose steps build on each other: the sign-in supplies Steve, the offline steps add and
 * remove a second account, and the skin steps use Steve's token. At the end it searches the files
 * and the recorded events for tokens. A new step has to fit the accounts left by the steps before
 * it.
 */
#include "accounts/accounts_commands.h"

#include <fstream>
#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/microsoft/callback_listener.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "accounts/microsoft/microsoft_commands.h"
#include "accounts/profiles_file.h"
#include "command/dispatcher.h"
#include "core/runtime.h"
#include "support/event_recorder.h"
#include "support/fakes/fake_microsoft_services.h"
#include "support/files_holding.h"
#include "support/http_fetch.h"
#include "support/temp_home.h"

namespace fernwick::accounts {
namespace {

namespace fs = std::filesystem;

/// The accounts of one launcher run, built as the start-up builds them, on a temporary HOME.
/// The slot can be filled once per process, so the whole suite shares one run.
class AccountsCommandsTest : public ::testing::Test {
 protected:
  // Each part is built after those it refers to: the profiles file takes the secret store, the
  // Microsoft accounts take the filled profile slot, and the dispatcher comes last. A failed
  // ASSERT returns from this function early and leaves the later pointers null.
  static void SetUpTestSuite() {
    home = new test::TempHome();
    services = new test::FakeMicrosoftServices();
    runtime = new Runtime(2);
    const fs::path data_dir = home->path() / ".fernwick";
    fs::create_directories(data_dir);
    // release() gives up ownership and nothing here deletes the store, so it lives until the
    // process ends, as does the file that was handed a reference to it.
    secrets = settings::open_encrypted_file_store(data_dir).release();
    file = new accounts::ProfilesFile(data_dir / "profiles.json", *secrets);
    // The save callback needs no capture, because file is a static member.
    ASSERT_TRUE(PROFILES_CONFIG.try_emplace(
        file->load(), [](const records::ProfilesConfiguration& c) { file->save(c); }, &events));
    microsoft::MicrosoftSetup setup;
    setup.endpoints = services->endpoints();
    setup.client_id = [] { return std::string("client"); };
    setup.bring_to_front = [] {};
    setup.purge_skin_cache = [](const std::string& id, const std::optional<std::string>&) {
      purged.push_back(id);
    };
    // data_dir is captured by value: the setup keeps this function after the local variable is
    // gone.
    setup.saved_skin_path = [data_dir](const std::string& id) { return data_dir / (id + ".png"); };
    ASSERT_TRUE(microsoft::MICROSOFT_ACCOUNTS.try_emplace(PROFILES_CONFIG.get(), std::move(setup)));
    auto& sign_in = microsoft::MICROSOFT_ACCOUNTS.get().sign_in();
    listener =
        new microsoft::CallbackListener(*microsoft::CallbackListener::bind(runtime->executor()));
    // Has to be set before a sign-in address is requested, since the browser's way back must end
    // at this listener.
    sign_in.set_callback_port(listener->port());
    // Capturing sign_in by reference works because it belongs to the process-wide slot, which
    // outlives the runtime that runs this coroutine.
    spawn_logged(runtime->executor(), "callback", listener->serve([&sign_in](std::string request) {
      return sign_in.handle_callback(std::move(request));
    }));
    // Both command tables go into one dispatcher, so the test reaches offline and Microsoft
    // commands by name in the same way.
    auto table = accounts_commands();
    for (auto& entry : microsoft::microsoft_commands()) table.push_back(std::move(entry));
    dispatcher = new command::Dispatcher(runtime->executor(), std::move(table));
  }

  // The runtime stops (joining its workers) before the process-wide slots and the recorder go
  // at exit, so no worker touches them while they are destroyed. The listener stays: its
  // accept loop died with the runtime.
  static void TearDownTestSuite() {
    delete dispatcher;
    delete runtime;
    delete home;
  }

  // Makes an asynchronous command look synchronous: the resolver fulfils a promise, possibly on a
  // worker thread, and the caller waits for it. The resolver refers to the local promise, so the
  // wait must stay in this function.
  static command::Answer call(std::string name, std::string payload = "{}") {
    command::Call call{std::move(name), command::Payload::json(std::move(payload)), "Fernwick"};
    std::promise<command::Answer> answered;
    command::Resolver resolver([&](command::Answer a) { answered.set_value(std::move(a)); });
    EXPECT_TRUE(dispatcher->invoke(call, resolver));
    return answered.get_future().get();
  }

  // Expects success and parses the body. A command without a result answers JSON null, which the
  // tests compare with nullptr.
  static nlohmann::json json_of(std::string name, std::string payload = "{}") {
    const auto answer = call(std::move(name), std::move(payload));
    EXPECT_EQ(answer.kind, command::Answer::Kind::kJson) << answer.body;
    return nlohmann::json::parse(answer.body);
  }

  // Expects a refusal and returns its body unparsed, since errors are plain text rather than JSON.
  static std::string error_of(std::string name, std::string payload) {
    const auto answer = call(std::move(name), std::move(payload));
    EXPECT_EQ(answer.kind, command::Answer::Kind::kError) << answer.body;
    return answer.body;
  }

  // Static because GoogleTest creates a new fixture object for each test, while the suite's setup
  // runs once, before the first of them.
  static inline test::TempHome* home = nullptr;
  static inline test::FakeMicrosoftServices* services = nullptr;
  static inline Runtime* runtime = nullptr;
  static inline settings::SecretStore* secrets = nullptr;
  static inline accounts::ProfilesFile* file = nullptr;
  static inline microsoft::CallbackListener* listener = nullptr;
  static inline command::Dispatcher* dispatcher = nullptr;
  static inline test::EventRecorder events;
  // Ids for which the skin cache was to be purged, filled by the hook in the setup.
  static inline std::vector<std::string> purged;
};

TEST_F(AccountsCommandsTest, SignInOfflineAccountsSkinsAndNoTokenOnDiskOrPage) {
  // Microsoft sign-in from the address the page gets, through the fake identity service.
  const std::string url = json_of("get_microsoft_oauth_url").get<std::string>();
  // These two fetches play the browser: the consent address answers with a Location header, and
  // following it delivers the code to the listener. The account already exists when the second
  // answer arrives, so no waiting is needed before the checks.
  const auto consent = test::http_fetch(url);
  const auto back = test::http_fetch(consent.header("Location").value_or(""));
  EXPECT_EQ(back.status, 200u);
  EXPECT_EQ(events.count("profile:created"), 1u);
  const auto current = json_of("get_current_profile");
  EXPECT_EQ(current["type"], "Microsoft");
  EXPECT_EQ(current["username"], "Steve");
  EXPECT_FALSE(current.contains("microsoft_token"));
  const std::string steve = current["unique_id"];

  // Offline accounts: add, refuse a taken name, rename, reorder, remove.
  EXPECT_EQ(json_of("add_free_account", R"({"name":"Alex"})"), nullptr);
  EXPECT_EQ(error_of("add_free_account", R"({"name":"Steve"})"),
            "Аккаунт с таким именем уже существует");
  EXPECT_EQ(json_of("account_exist", R"({"name":"Alex"})"), true);
  auto all = json_of("get_all_accounts");
  // One account was there from the first load, the sign-in appended Steve at index 1, and the
  // offline account follows at index 2.
  ASSERT_EQ(all.size(), 3u);
  const std::string alex = all[2]["unique_id"];
  // The ids are spliced in between raw strings: the first piece ends with the opening quote of the
  // value and the next begins with the closing one, so the payload remains valid JSON.
  EXPECT_EQ(error_of("rename_free_account", R"({"uuid":")" + steve + R"(","newName":"X"})"),
            "Нельзя переименовать Microsoft аккаунт");
  EXPECT_EQ(json_of("rename_free_account", R"({"uuid":")" + alex + R"(","newName":"Alexa"})"),
            nullptr);
  // Exchanges Steve and the renamed account, so Alexa is found at index 1 afterwards.
  EXPECT_EQ(json_of("swap_accounts", R"({"index1":1,"index2":2})"), nullptr);
  EXPECT_EQ(json_of("get_all_accounts")[1]["username"], "Alexa");
  // Adding Alex had selected Alex. Steve is chosen again first, so that the removal takes out an
  // account that is not current and the selection has to survive it.
  EXPECT_EQ(json_of("set_current_profile", R"({"profile":")" + steve + R"("})"), nullptr);
  EXPECT_EQ(json_of("remove_account", R"({"uuid":")" + alex + R"("})"), nullptr);
  EXPECT_EQ(json_of("get_current_profile")["unique_id"], steve);

  // Skins: the token is fresh, so the request goes out at once; a file that is not a PNG is
  // refused.
  services->server.on("GET", "/minecraft/profile")
      .reply(test::FakeResponse::json(
          R"({"id":"0123456789abcdef0123456789abcdef","name":"Steve","skins":[{"url":"u","state":"ACTIVE","variant":"slim"}]})"));
  // The variant comes from the one skin in the faked profile, which is marked active.
  EXPECT_EQ(json_of("account_get_textures", R"({"uuid":")" + steve + R"("})")["variant"], "slim");
  // The name ends in .png but the content does not start like a PNG, so the refusal has to come
  // from the bytes. The braces around the stream close it, which puts the content on disk before
  // the command reads it.
  const fs::path not_png = home->path() / "skin.png";
  { std::ofstream(not_png) << "GIF89a"; }
  EXPECT_EQ(error_of("account_upload_skin", R"({"uuid":")" + steve + R"(","filePath":")" +
                                                not_png.string() + R"(","variant":"classic"})"),
            "skins.error.notPng");
  // A device is refused before it is read: /dev/zero would never end.
  const fs::path device = home->path() / "zero.png";
  // The link has a harmless name inside the home directory, so the check must look at what it
  // points to, not at the path itself.
  fs::create_symlink("/dev/zero", device);
  EXPECT_EQ(error_of("account_upload_skin", R"({"uuid":")" + steve + R"(","filePath":")" +
                                                device.string() + R"(","variant":"classic"})"),
            "Invalid argument (os error 22)");
  // Joined by saved_skin_path, this id would give ../x.png, a file outside the data directory; it
  // is refused as a name.
  EXPECT_EQ(error_of("apply_saved_skin",
                     R"({"uuid":")" + steve + R"(","skinId":"../x","variant":"classic"})"),
            "Invalid filename");
  // Both uploads and the saved skin were refused, so the purge hook must not have run.
  EXPECT_TRUE(purged.empty());

  // Neither the files under HOME nor anything the page received holds a token.
  const std::vector<std::string> tokens = {"fake-ms-access-1", "fake-ms-refresh-1",
                                           "fake-game-token-1"};
  // Comparing with an empty list, rather than checking for emptiness, prints the names of the
  // offending files on failure.
  EXPECT_EQ(test::files_holding(home->path(), tokens), std::vector<std::string>{});
  for (const auto& event : events.events()) {
    for (const auto& token : tokens)
      EXPECT_EQ(event.payload.find(token), std::string::npos) << event.name;
  }
  std::string error;
  // The refresh token is still held in memory. Without this check, the searches above would also
  // pass if the sign-in had kept no token at all.
  const auto stored = PROFILES_CONFIG.get().find_microsoft(*records::Uuid::parse(steve, error));
  EXPECT_EQ(stored->microsoft_token.refresh_token, "fake-ms-refresh-1");
}

}  // namespace
}  // namespace fernwick::accounts
