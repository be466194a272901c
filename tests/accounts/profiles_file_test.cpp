/*
 * Runs the accounts file together with an encrypted secret store in a temporary home folder.
 * Loading an older file moves its clear tokens into the store and rewrites the file, and later
 * loads put the two halves together again. Saving drops the secrets of accounts that are gone. A
 * missing file or one that cannot be parsed gives a default configuration with one generated
 * account.
 */
#include "accounts/profiles_file.h"

#include <fstream>

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/files.h"
#include "support/files_holding.h"
#include "support/temp_home.h"

namespace fernwick::accounts {
namespace {

namespace fs = std::filesystem;

// A file with one Microsoft and one Fernwick account and all five tokens in the clear. The
// session's expiry times are null, which has to survive the move as well.
constexpr std::string_view kLegacyFile =
    R"({"accounts":[{"type":"Microsoft","username":"Steve","unique_id":"01234567-89ab-cdef-0123-456789abcdef",)"
    R"("minecraft_token":{"access_token":"clear-game-token","expires_at":"2030-01-01T00:00:00Z"},)"
    R"("microsoft_token":{"access_token":"clear-ms-access","refresh_token":"clear-ms-refresh","expires_at":"2030-01-01T00:00:00Z"},)"
    R"("skins":[],"invalid_token":false,"played_time":5,"created_at":"2025-01-01T00:00:00Z","last_played":null},)"
    R"({"type":"Fernwick","username":"nick","unique_id":"11111111-2222-4333-8444-555555555555","played_time":0,)"
    R"("created_at":"2025-01-01T00:00:00Z","last_played":null,"email":null,"session":{"access_token":"clear-svc-access",)"
    R"("access_token_expires_at":null,"refresh_token":"clear-svc-refresh","refresh_token_expires_at":null}}],)"
    R"("current_profile":"01234567-89ab-cdef-0123-456789abcdef"})";

// Has to name every token in kLegacyFile, since a token left out here would not be searched for on
// disk.
const std::vector<std::string> kTokens = {"clear-game-token", "clear-ms-access", "clear-ms-refresh",
                                          "clear-svc-access", "clear-svc-refresh"};

// The test framework builds a new fixture for each test, so each one starts with its own home
// folder.
class ProfilesFileTest : public ::testing::Test {
 protected:
  fs::path data_dir() const { return home.path() / ".fernwick"; }
  fs::path file() const { return data_dir() / "profiles.json"; }

  test::TempHome home;
};

TEST_F(ProfilesFileTest, ClearTokensMoveIntoTheSecretStoreAtLoad) {
  fs::create_directories(data_dir());
  { std::ofstream(file()) << kLegacyFile; }
  auto secrets = settings::open_encrypted_file_store(data_dir());
  ProfilesFile profiles(file(), *secrets);
  // Loading alone has to move the tokens; save is not called in this test.
  const auto loaded = profiles.load();
  EXPECT_EQ(std::get<records::MicrosoftProfile>(loaded.accounts[0]).microsoft_token.refresh_token,
            "clear-ms-refresh");
  // Searches the whole home folder and not just profiles.json, so a clear token left in a backup,
  // a temporary file or the store itself fails the test too.
  EXPECT_EQ(test::files_holding(home.path(), kTokens), std::vector<std::string>{});
  // The rewritten file must be readable and writable by its owner alone (mode 0600).
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A second store and a second ProfilesFile are opened on the same folder, so the tokens compared
  // below must come from disk and not from memory kept by the first pair.
  auto reopened_secrets = settings::open_encrypted_file_store(data_dir());
  ProfilesFile reopened(file(), *reopened_secrets);
  const auto again = reopened.load();
  EXPECT_EQ(serde::to_json(again), serde::to_json(loaded));
  const auto& product = std::get<records::FernwickProfile>(again.accounts[1]);
  EXPECT_EQ(product.session.refresh_token, "clear-svc-refresh");
  EXPECT_FALSE(product.session.access_token_expires_at.has_value());
}

TEST_F(ProfilesFileTest, RemovedAccountsLeaveNoSecretBehind) {
  fs::create_directories(data_dir());
  { std::ofstream(file()) << kLegacyFile; }
  auto secrets = settings::open_encrypted_file_store(data_dir());
  ProfilesFile profiles(file(), *secrets);
  auto configuration = profiles.load();
  // Removes the Microsoft account, the first in the file, from the copy in memory; the store
  // changes only with the save that follows.
  configuration.accounts.erase(configuration.accounts.begin());
  profiles.save(configuration);
  // A secret is filed under the account's id and the kind of token. The removed account's entry
  // must be gone, while the entry of the account that stays is still there.
  EXPECT_FALSE(
      secrets->load("account-01234567-89ab-cdef-0123-456789abcdef-microsoft_refresh").has_value());
  EXPECT_TRUE(
      secrets->load("account-11111111-2222-4333-8444-555555555555-session_refresh").has_value());
}

TEST_F(ProfilesFileTest, MissingFileGivesOneGeneratedAccountAndUnreadableOneIsKeptAside) {
  auto secrets = settings::open_encrypted_file_store(data_dir());
  fs::create_directories(data_dir());
  ProfilesFile profiles(file(), *secrets);
  const auto fresh = profiles.load();
  ASSERT_EQ(fresh.accounts.size(), 1u);
  EXPECT_TRUE(records::username_of(fresh.accounts[0]).starts_with("Fernling_"));
  // The generated account is written during the load, so the file exists without a call to save.
  EXPECT_TRUE(fs::exists(file()));

  {
    std::ofstream(file())
        << R"({"accounts":[{"type":"Microsoft","username":"x"}],"current_profile":"x"})";
  }
  // The text is valid JSON, but its account lacks required fields, which is enough for the whole
  // file to be set aside and defaults returned.
  const auto defaults = profiles.load();
  EXPECT_EQ(defaults.accounts.size(), 1u);
  // Saving the defaults writes a new profiles.json and must leave the set-aside copy in place.
  profiles.save(defaults);
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(data_dir())) {
    kept += entry.path().filename().string().starts_with("profiles.json.corrupt-") ? 1 : 0;
  }
  // Exactly one copy: the first load found no file and had nothing to keep, and the save adds no
  // second one.
  EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace fernwick::accounts
