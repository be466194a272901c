// The targets of the records that crash reports carry (an error's logger, a warning's or an
// info's breadcrumb category): each module's records under its own target, whichever library
// the code lives in.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "accounts/account_list.h"
#include "accounts/microsoft/callback_listener.h"
#include "accounts/offline/free_profile.h"
#include "accounts/service/identity_file.h"
#include "game/java/runtime_files.h"
#include "game/java/runtime_install.h"
#include "nbt/server_list.h"
#include "net/loopback/loopback_listener.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick {
namespace {

namespace fs = std::filesystem;

// Provokes one known log record per module and checks the target it was logged under. Each table
// row pairs an action with the start of the expected text and the expected target. The test runs
// the action in a fresh folder while a capture is live, then keeps the targets of the records
// whose text begins that way. The helper here serves the account rows: its list holds one current
// account and a save callback that throws.
std::unique_ptr<accounts::AccountList> list_that_cannot_save() {
  accounts::ProfilesConfiguration configuration;
  // With a single account, index 0 is the only valid one, which puts the 4 passed to swap_accounts
  // out of range.
  configuration.accounts.push_back(accounts::offline::new_free_profile("Alex"));
  configuration.current_profile = accounts::records::unique_id_of(configuration.accounts[0]);
  return std::make_unique<accounts::AccountList>(
      std::move(configuration),
      [](const accounts::ProfilesConfiguration&) {
        // The first row matches the start of this message, so the two must change together.
        throw Error("Failed to write profiles.json: disk full");
      },
      nullptr);
}

struct LoggedRecord {
  std::string what;
  std::function<void(const fs::path& folder)> cause;
  // Only a prefix is compared, so details such as ": disk full" may follow it.
  std::string_view text_start;
  std::string_view target;
};

// Built once, on the first call. The string_view fields stay valid because they point at string
// literals.
const std::vector<LoggedRecord>& records_to_check() {
  static const std::vector<LoggedRecord> rows = {
      {"a failed save of the account list",
       [](const fs::path&) {
         auto list = list_that_cannot_save();
         const auto id = accounts::records::unique_id_of(list->snapshot().accounts[0]);
         list->add_played_time(id, [](std::int64_t total) { return total + 60; });
       },
       "Failed to write profiles.json", "Fernwick::api::config"},
      {"an account list operation",
       [](const fs::path&) { list_that_cannot_save()->swap_accounts(4, 0); },
       "swap_accounts: out-of-range", "Fernwick::profile::profiles_manager"},
      {"the product account's older identity file",
       [](const fs::path& folder) {
         test::write_file(folder / "identity.json", "{not json");
         accounts::ProfilesConfiguration configuration;
         accounts::service::adopt_identity_file(folder / "identity.json", configuration);
       },
       "fernwick: ", "Fernwick::profile::fernwick_profile"},
      {"the Microsoft sign-in callback listener",
       [](const fs::path&) {
         boost::asio::io_context io;
         // Starting one above the last callback port makes the bind fail whichever ports the
         // machine has free. The sum is an int, hence the cast.
         const auto past_last =
             static_cast<unsigned short>(accounts::microsoft::kLastCallbackPort + 1);
         accounts::microsoft::CallbackListener::bind(io.get_executor(), past_last);
       },
       "Failed to prepare OAuth callback listener", "Fernwick::profile::auth::oauth"},
      {"the game's server list",
       [](const fs::path& folder) {
         test::write_file(folder / "servers.dat", "not nbt at all");
         nbt::add_server_entry(folder, "play.example.org", "Example");
       },
       "Failed to parse", "Fernwick::coop::servers_dat"},
      {"the Java runtime step of a version install",
       [](const fs::path& folder) {
         // The marker must exist before the call: it leads the install to report the runtime as
         // already there.
         test::write_file(game::java::runtime_marker_path(folder, "java-runtime-gamma"), "x");
         test::run_async(
             game::java::install_java_runtime("java-runtime-gamma", "", folder, nullptr));
       },
       "Java runtime already installed", "Fernwick::game::downloader::client_downloader"},
      {"a loopback listener of the main module",
       [](const fs::path&) {
         boost::asio::io_context io;
         // This name reappears in the expected text, "Failed to bind video server".
         net::loopback::ListenerOptions options{.name = "video server"};
         const auto first = net::loopback::start_loopback_listener(
             io.get_executor(), options, [](auto&) -> boost::asio::awaitable<void> { co_return; });
         // A fatal assertion leaves only this lambda, but that is enough to keep a null listener
         // from being dereferenced below.
         ASSERT_TRUE(first);
         // Asking for the port the first listener still holds forces the second bind to fail, so
         // the first is closed only afterwards.
         options.bind_to.port(first->port());
         net::loopback::start_loopback_listener(
             io.get_executor(), options, [](auto&) -> boost::asio::awaitable<void> { co_return; });
         first->close();
       },
       "Failed to bind video server", "Fernwick"},
  };
  return rows;
}

TEST(LogTargetsTest, EachModuleLogsUnderItsOwnTarget) {
  for (const LoggedRecord& row : records_to_check()) {
    SCOPED_TRACE(row.what);
    test::TempFolder folder;
    // Must exist before the action runs in order to see its records.
    test::LogCapture capture;
    row.cause(folder.path());
    std::vector<std::string> targets;
    for (const auto& record : capture.records()) {
      if (record.text.starts_with(row.text_start)) targets.push_back(record.target);
    }
    // Comparing the whole list also rejects a missing record or one logged twice.
    EXPECT_EQ(targets, std::vector<std::string>{std::string(row.target)});
  }
}

}  // namespace
}  // namespace fernwick
