/*
 * Exercises the loading and saving of common.json and of the store roots registry directly on
 * files in a temporary home, without the command frame. A save of common.json splits the settings:
 * secrets go to a SecretStore, the rest to the file, and a load joins them again or falls back to
 * defaults. Saves also depend on what an earlier load met, such as an unreadable file or a secret
 * that could not be read, so the order of load and save matters in these tests. The store classes
 * defined here make chosen reads or writes fail, to show what survives a failure.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "serde/json.h"
#include "settings/common_config_file.h"
#include "settings/common_configuration.h"
#include "settings/secret_store.h"
#include "settings/settings_file.h"
#include "settings/store_roots.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::settings {
namespace {
namespace fs = std::filesystem;
using ::fernwick::settings::open_encrypted_file_store;

// Finds the entries beside the file whose names continue its own with ".corrupt-". The parent
// folder must exist, since directory_iterator throws otherwise, and the order of the result is
// unspecified.
std::vector<fs::path> corrupt_copies(const fs::path& file) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    if (e.path().filename().string().starts_with(file.filename().string() + ".corrupt-")) {
      out.push_back(e.path());
    }
  }
  return out;
}

// A secret store whose writes fail, to show the failure is not swallowed.
class BrokenStore final : public ::fernwick::settings::SecretStore {
 public:
  std::optional<std::string> load(std::string_view) override {
    // Throwing is different from returning nullopt, which stands for an entry that does not exist.
    // Callers have to keep the two apart.
    throw ::fernwick::settings::SecretStoreError("keyring locked");
  }
  void store(std::string_view, std::string_view) override {
    throw ::fernwick::settings::SecretStoreError("keyring locked");
  }
  // Does nothing and does not throw, so a failure seen with this store comes from a load or a
  // store call.
  void remove(std::string_view) override {}
  std::string_view kind() const override { return "broken"; }
};

// Forwards to another store; its reads fail while `locked`, as a locked keyring's do.
class LockedReads final : public ::fernwick::settings::SecretStore {
 public:
  explicit LockedReads(SecretStore& inner) : inner_(inner) {}
  std::optional<std::string> load(std::string_view entry) override {
    // Only reads look at the flag. Writes and removals still reach the inner store, so a test can
    // see there whether a save deleted an entry it had been unable to read.
    if (locked) throw ::fernwick::settings::SecretStoreError("keyring locked");
    return inner_.load(entry);
  }
  void store(std::string_view entry, std::string_view secret) override {
    inner_.store(entry, secret);
  }
  void remove(std::string_view entry) override { inner_.remove(entry); }
  std::string_view kind() const override { return "locked"; }

  bool locked = true;

 private:
  // A reference, not an owner: the wrapped store must outlive this object.
  SecretStore& inner_;
};

// Forwards to another store; writes of the entry `refused` fail.
class FailingWrites final : public ::fernwick::settings::SecretStore {
 public:
  explicit FailingWrites(SecretStore& inner) : inner_(inner) {}
  std::optional<std::string> load(std::string_view entry) override { return inner_.load(entry); }
  void store(std::string_view entry, std::string_view secret) override {
    // Checked before forwarding, so the inner store keeps its old value for a refused entry.
    if (entry == refused) throw ::fernwick::settings::SecretStoreError("disk full");
    inner_.store(entry, secret);
  }
  void remove(std::string_view entry) override { inner_.remove(entry); }
  std::string_view kind() const override { return "failing"; }

  // Only a view is kept, so the text it points to must live as long as this store is used.
  std::string_view refused;

 private:
  SecretStore& inner_;
};

// Fixture with common.json and the encrypted secret store in the same data folder, so tests can
// damage either one on disk.
class SettingsFilesTest : public test::TempHomeTest {
 protected:
  void SetUp() override { fs::create_directories(dir()); }
  fs::path dir() const { return home() / "data"; }
  fs::path common() const { return dir() / "common.json"; }

  // Initialized during construction, before SetUp creates the folder, so opening the store must
  // not depend on the folder being there.
  std::unique_ptr<::fernwick::settings::SecretStore> secrets_ =
      open_encrypted_file_store(home() / "data");
};

// A missing file is the one case here where a load of unusable input writes at once: there is no
// text to preserve, so the defaults go straight to disk.
TEST_F(SettingsFilesTest, MissingFileGivesDefaultsWrittenBack) {
  const CommonConfiguration loaded = load_common_config(common(), *secrets_);
  EXPECT_EQ(loaded, ::fernwick::settings::default_common_config());
  EXPECT_EQ(test::read_file(common()), serde::to_json(loaded));
}

// One bad member spoils the whole file: show_discord is a string here, so even the valid en-US is
// dropped and the language is the default ru-RU.
TEST_F(SettingsFilesTest, UnreadableFileIsKeptAsideBeforeTheFirstSave) {
  const std::string broken = R"({"language":"en-US","show_discord":"yes"})";
  test::write_file(common(), broken);
  const CommonConfiguration loaded = load_common_config(common(), *secrets_);
  EXPECT_EQ(loaded.language, "ru-RU");
  EXPECT_EQ(test::read_file(common()), broken) << "loading never rewrites an unreadable file";
  EXPECT_TRUE(corrupt_copies(common()).empty());

  // The save must move the old file away before it writes the new one. In the other order the
  // player's text would be overwritten.
  write_common_config_file(common(), loaded, *secrets_);
  const auto kept = corrupt_copies(common());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(test::read_file(kept[0]), broken);
  EXPECT_EQ(test::read_file(common()), serde::to_json(loaded));

  // Only the first save moves it aside.
  write_common_config_file(common(), loaded, *secrets_);
  EXPECT_EQ(corrupt_copies(common()).size(), 1u);
}

// An empty file is not treated like a missing one: it stays as it is. A complete object followed
// by more text is refused as well, so the parser has to check that nothing comes after the value.
TEST_F(SettingsFilesTest, TruncatedAndEmptyFilesAreUnreadableToo) {
  for (const std::string text : {"", "{\"language\":", "{} trailing"}) {
    test::write_file(common(), text);
    EXPECT_EQ(load_common_config(common(), *secrets_).language, "ru-RU") << text;
    EXPECT_EQ(test::read_file(common()), text);
  }
}

// A folder or a pipe where the file belongs is read as nothing (a pipe would hold the
// start until some writer came) and kept aside whole at the first save.
TEST_F(SettingsFilesTest, SomethingElseWhereTheFileBelongsIsUnreadableAndKeptAside) {
  // Each case supplies a function that puts the object in place and the file type its kept copy
  // must still have.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  } cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
       fs::file_type::directory},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       fs::file_type::fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the copy left by the previous case, so the count of one below belongs to this case.
    // The kept folder is not empty, hence remove_all.
    for (const auto& kept : corrupt_copies(common())) fs::remove_all(kept);
    c.make(common());
    const CommonConfiguration loaded = load_common_config(common(), *secrets_);
    EXPECT_EQ(loaded.language, "ru-RU");
    write_common_config_file(common(), loaded, *secrets_);
    const auto kept = corrupt_copies(common());
    ASSERT_EQ(kept.size(), 1u);
    // Looks at the entry without opening it, which matters for the pipe. The unchanged type shows
    // that the object itself was moved, not read and copied.
    EXPECT_EQ(fs::symlink_status(kept[0]).type(), c.type);
    EXPECT_EQ(test::read_file(common()), serde::to_json(loaded));
    // The save left a regular file here, and mkfifo fails when the name is already taken.
    fs::remove(common());
  }
}

// Follows the secrets through a full round: out of the settings, into the store, and back at the
// next load.
TEST_F(SettingsFilesTest, SecretsNeverReachTheFileAndComeBackOnLoad) {
  CommonConfiguration config = ::fernwick::settings::default_common_config();
  config.network_settings.proxy_settings.password = "proxy-pw";
  config.network_settings.modrinth_api_key = "mr-key";
  config.network_settings.curseforge_api_key = "";
  write_common_config_file(common(), config, *secrets_);
  const std::string text = test::read_file(common());
  EXPECT_EQ(text.find("proxy-pw"), std::string::npos);
  EXPECT_EQ(text.find("mr-key"), std::string::npos);
  // A secret leaves the file as an explicit null; its key stays present.
  EXPECT_NE(text.find(R"("password":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("curseforge_api_key":null)"), std::string::npos);
  // The file holds null for the secrets, so this equality can only hold if the load took them from
  // the store.
  EXPECT_EQ(load_common_config(common(), *secrets_), config);

  // Clearing a secret removes its entry.
  config.network_settings.modrinth_api_key.reset();
  write_common_config_file(common(), config, *secrets_);
  // The entry itself has to go; otherwise the next load would bring the cleared key back.
  EXPECT_EQ(secrets_->load(kModrinthApiKeyEntry), std::nullopt);
  EXPECT_EQ(load_common_config(common(), *secrets_).network_settings.modrinth_api_key,
            std::nullopt);
}

// A load still accepts a secret in plain text. The next save treats it like the others, so
// old-plain ends up in the store and disappears from the file.
TEST_F(SettingsFilesTest, PlainSecretOfAnOlderFileMovesIntoTheStoreAtTheNextSave) {
  test::write_file(common(), R"({"network_settings":{"curseforge_api_key":"old-plain"}})");
  const CommonConfiguration loaded = load_common_config(common(), *secrets_);
  EXPECT_EQ(loaded.network_settings.curseforge_api_key, "old-plain");
  write_common_config_file(common(), loaded, *secrets_);
  EXPECT_EQ(test::read_file(common()).find("old-plain"), std::string::npos);
  EXPECT_EQ(secrets_->load(kCurseForgeApiKeyEntry), "old-plain");
}

// An older version kept the crash-report endpoint among the network settings of common.json, and
// the last one the update the player put off. The first load moves each into a file of its own
// (one already there wins) and writes common.json again without it; from then on common.json
// never names it.
TEST_F(SettingsFilesTest, SettingsOfAnOlderCommonJsonMoveToTheirOwnFilesOnce) {
  // Where one setting moves: key is its old name in common.json, member its name in the new file.
  struct Moved {
    std::string key;
    fs::path file;
    std::string member;
  };
  // For file_before and file_after, nullopt means that the new file does not exist.
  struct Case {
    std::string name;
    std::string value_in_common;
    std::optional<std::string> file_before;
    std::optional<std::string> file_after;
  };
  // Builds the exact text expected in the new file, such as {"version":"..."}. The value is not
  // escaped, so it must not need escaping.
  const auto record = [](const Moved& m, std::string_view value) {
    return "{\"" + m.member + "\":\"" + std::string(value) + "\"}";
  };
  for (const Moved& m : std::vector<Moved>{
           {"crash_report_endpoint", dir() / "crash-report-endpoint.json", "endpoint"},
           {"update_later_version", dir() / "update-later.json", "version"},
       }) {
    for (const auto& c : std::vector<Case>{
             {"moved", R"("https://key@reports.example/4")", std::nullopt,
              record(m, "https://key@reports.example/4")},
             {"the file wins", R"("https://key@reports.example/4")",
              record(m, "https://new@reports.example/9"),
              record(m, "https://new@reports.example/9")},
             {"none", "null", std::nullopt, std::nullopt},
             {"empty", R"("")", std::nullopt, std::nullopt},
         }) {
      SCOPED_TRACE(m.key + ": " + c.name);
      std::error_code ignored;
      // All cases share one home. A file left by the case before would win over the value in
      // common.json and spoil the result.
      fs::remove(m.file, ignored);
      if (c.file_before) test::write_file(m.file, *c.file_before);
      // Builds the older file by editing the text of the current defaults. Inserting just before
      // proxy_settings puts the old key inside network_settings. Both search texts must occur in
      // the serialized form, since insert and replace throw out_of_range when find returns npos.
      std::string older = serde::to_json(default_common_config());
      const std::string proxy = R"(,"proxy_settings":)";
      older.insert(older.find(proxy), ",\"" + m.key + "\":" + c.value_in_common);
      const std::string stable = R"("update_channel":"stable")";
      // A value other than the default marks the file: if the load had fallen back to defaults,
      // the channel would be stable and the check below would fail.
      older.replace(older.find(stable), stable.size(), R"("update_channel":"beta")");
      test::write_file(common(), older);

      const CommonConfiguration loaded = load_common_config(common(), *secrets_);
      EXPECT_EQ(loaded.network_settings.update_channel, UpdateChannel::Beta);
      // The load itself has rewritten common.json, as no save is called in this test.
      EXPECT_EQ(test::read_file(common()), serde::to_json(loaded));
      EXPECT_EQ(test::read_file(common()).find(m.key), std::string::npos);
      // A null in the old key creates no file, so a setting that was unset stays unset.
      EXPECT_EQ(fs::exists(m.file), c.file_after.has_value());
      if (c.file_after) {
        EXPECT_EQ(test::read_file(m.file), *c.file_after);
      }
    }
  }
}

// Damage to common.json must not cost the player the secrets, which live apart from it.
TEST_F(SettingsFilesTest, SecretsSurviveAnUnreadableFileAndTheSaveAfterIt) {
  CommonConfiguration config = ::fernwick::settings::default_common_config();
  config.network_settings.proxy_settings.password = "proxy-pw";
  config.network_settings.modrinth_api_key = "mr-key";
  write_common_config_file(common(), config, *secrets_);
  test::write_file(common(), R"({"language":)");

  const CommonConfiguration loaded = load_common_config(common(), *secrets_);
  // Only secrets were changed from the defaults, so defaults joined with the stored secrets equal
  // the first configuration again.
  EXPECT_EQ(loaded, config) << "defaults, with the stored secrets";
  write_common_config_file(common(), loaded, *secrets_);
  // The save after the damage must find the secrets set in the loaded settings; were they missing,
  // it would take them as cleared and remove the entries.
  EXPECT_EQ(secrets_->load(kProxyPasswordEntry), "proxy-pw");
  EXPECT_EQ(secrets_->load(kModrinthApiKeyEntry), "mr-key");
}

// An unset password can mean that the player cleared it or that it could not be read. A save may
// delete the entry only in the first case, so the failed read has to be remembered from load to
// save.
TEST_F(SettingsFilesTest, SecretThatCouldNotBeReadIsNotDeletedBySaves) {
  CommonConfiguration config = ::fernwick::settings::default_common_config();
  config.network_settings.proxy_settings.password = "proxy-pw";
  write_common_config_file(common(), config, *secrets_);

  LockedReads locked(*secrets_);
  CommonConfiguration loaded = load_common_config(common(), locked);
  EXPECT_EQ(loaded.network_settings.proxy_settings.password, std::nullopt);
  write_common_config_file(common(), loaded, locked);
  // Asked of the inner store directly, because a load through the locked one would throw.
  EXPECT_EQ(secrets_->load(kProxyPasswordEntry), "proxy-pw");

  // Once a value is set again, clearing it removes the entry as usual.
  loaded.network_settings.proxy_settings.password = "new-pw";
  write_common_config_file(common(), loaded, locked);
  EXPECT_EQ(secrets_->load(kProxyPasswordEntry), "new-pw");
  // Storing new-pw ended the special treatment, so unset now means cleared, even though reads
  // still fail.
  loaded.network_settings.proxy_settings.password.reset();
  write_common_config_file(common(), loaded, locked);
  EXPECT_EQ(secrets_->load(kProxyPasswordEntry), std::nullopt);
}

// A secret file that cannot be decoded counts as secrets that could not be read: the load succeeds
// without them, and a save with no secret set leaves the file byte for byte as it was.
TEST_F(SettingsFilesTest, DamagedSecretFileIsLeftAloneAndSavesWithoutSecretsGoOn) {
  test::write_file(dir() / "secrets.dat", "not a secret file");
  const CommonConfiguration loaded = load_common_config(common(), *secrets_);
  EXPECT_EQ(loaded, ::fernwick::settings::default_common_config());
  CommonConfiguration changed = loaded;
  changed.language = "en-US";
  write_common_config_file(common(), changed, *secrets_);
  EXPECT_EQ(serde::from_json<CommonConfiguration>(test::read_file(common())).language, "en-US");
  EXPECT_EQ(test::read_file(dir() / "secrets.dat"), "not a secret file");
}

// The store is written before common.json. If it refuses, the save stops there, so the file cannot
// lose a password that was not kept anywhere else.
TEST_F(SettingsFilesTest, FailedSecretStoreFailsTheSaveAndKeepsTheFile) {
  write_common_config_file(common(), ::fernwick::settings::default_common_config(), *secrets_);
  const std::string before = test::read_file(common());
  CommonConfiguration config = ::fernwick::settings::default_common_config();
  config.language = "en-US";
  config.network_settings.proxy_settings.password = "pw";
  BrokenStore broken;
  try {
    write_common_config_file(common(), config, broken);
    FAIL() << "expected a failure";
  } catch (const SettingsFileError& e) {
    // The error names the settings file the caller asked for, followed by the reason the store
    // gave.
    EXPECT_EQ(std::string(e.what()), "Failed to write " + common().string() + ": keyring locked");
  }
  EXPECT_EQ(test::read_file(common()), before);
  // An unreadable entry leaves the member unset.
  EXPECT_EQ(load_common_config(common(), broken).network_settings.proxy_settings.password,
            std::nullopt);
}

// A save covers several secrets and one file, so a failure at any step has to put back the secrets
// already changed.
TEST_F(SettingsFilesTest, ASaveThatFailsHalfWayChangesNoSecret) {
  CommonConfiguration old_config = ::fernwick::settings::default_common_config();
  old_config.network_settings.proxy_settings.password = "old-pw";
  old_config.network_settings.modrinth_api_key = "old-key";
  write_common_config_file(common(), old_config, *secrets_);
  const std::string before = test::read_file(common());

  // The new settings need all three kinds of change: the proxy password is replaced, the Modrinth
  // key removed and the CurseForge key added. Undoing them means restoring a value, recreating an
  // entry and deleting one.
  CommonConfiguration next = old_config;
  next.language = "en-US";
  next.network_settings.proxy_settings.password = "new-pw";
  next.network_settings.modrinth_api_key = std::nullopt;
  next.network_settings.curseforge_api_key = "new-cf";
  auto stored = [&](std::string_view entry) { return secrets_->load(entry); };

  // The last secret write fails: the first secret and the removed one come back.
  FailingWrites failing(*secrets_);
  // Reads and the other writes still work, so the save gets as far as this entry and has real
  // changes to undo.
  failing.refused = kCurseForgeApiKeyEntry;
  EXPECT_THROW(write_common_config_file(common(), next, failing), SettingsFileError);
  // The file cannot be written (its folder is a file): every secret comes back.
  EXPECT_THROW(write_common_config_file(common() / "common.json", next, *secrets_),
               SettingsFileError);
  // Checked once after both failures, on the inner store. A change left behind by either attempt
  // would show here.
  EXPECT_EQ(stored(kProxyPasswordEntry), "old-pw");
  EXPECT_EQ(stored(kModrinthApiKeyEntry), "old-key");
  // There was no entry before, so undoing the addition means removing it.
  EXPECT_EQ(stored(kCurseForgeApiKeyEntry), std::nullopt);
  EXPECT_EQ(test::read_file(common()), before);

  // The same settings save without trouble once nothing is made to fail, so the failed attempts
  // left nothing behind that blocks a later save.
  write_common_config_file(common(), next, *secrets_);
  EXPECT_EQ(stored(kProxyPasswordEntry), "new-pw");
  EXPECT_EQ(stored(kModrinthApiKeyEntry), std::nullopt);
  EXPECT_EQ(stored(kCurseForgeApiKeyEntry), "new-cf");
}

// The parent folder of the target is missing. The save reports this under the target's own path
// and not under the name of a temporary file.
TEST_F(SettingsFilesTest, WriteFailureNamesTheTargetAndLeavesNoTemporaryFile) {
  const fs::path target = home() / "gone" / "common.json";
  try {
    write_common_config_file(target, ::fernwick::settings::default_common_config(), *secrets_);
    FAIL() << "expected a failure";
  } catch (const SettingsFileError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Failed to write " + target.string() + ": "))
        << e.what();
  }
  // The save does not create the missing folder, so no temporary file can be left in it either.
  EXPECT_FALSE(fs::exists(home() / "gone"));
}

class StoreRootsTest : public test::TempHomeTest {
 protected:
  fs::path file() const { return home() / "store-roots.json"; }
};

// As with common.json, a missing file is created by the load, here with an empty list.
TEST_F(StoreRootsTest, MissingFileIsWrittenAsAnEmptyRegistry) {
  EXPECT_EQ(load_store_roots(file()), StoreRegistry{});
  EXPECT_EQ(test::read_file(file()), R"({"roots":[]})");
}

// Here nullopt marks text that cannot be read. The registry may be an object or an array of its
// members in order, so [["/a"]] sets roots while [[],[]] has one element too many. Unknown keys
// are skipped and a missing roots means empty, but null, a repeated key or text after the value is
// refused.
TEST_F(StoreRootsTest, ReadingRules) {
  const std::pair<std::string, std::optional<StoreRegistry>> cases[] = {
      {"{}", StoreRegistry{}},
      {R"({"other":1,"roots":["/a/.fernwick-store","/b"]})",
       StoreRegistry{{"/a/.fernwick-store", "/b"}}},
      {R"([["/a"]])", StoreRegistry{{"/a"}}},
      {"[]", StoreRegistry{}},
      {R"({"roots":[1]})", std::nullopt},
      {R"({"roots":null})", std::nullopt},
      {R"({"roots":[],"roots":[]})", std::nullopt},
      {R"({"roots":[]} x)", std::nullopt},
      {R"([[],[]])", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    test::write_file(file(), text);
    // Unreadable text gives the same empty registry as an empty object, so the caller cannot tell
    // them apart from the result.
    EXPECT_EQ(load_store_roots(file()), expected.value_or(StoreRegistry{})) << text;
    EXPECT_EQ(test::read_file(file()), text)
        << "a readable or unreadable file is never rewritten by a load";
  }
}

// JSON text must be valid UTF-8, and the byte 0xff cannot occur in it. The path has to be refused
// before the file is touched, so the earlier /ok entry survives.
TEST_F(StoreRootsTest, InvalidUtf8RootFailsTheSaveAndKeepsTheFile) {
  save_store_roots(file(), StoreRegistry{{"/ok"}});
  try {
    save_store_roots(file(), StoreRegistry{{fs::path(std::string("/bad\xff"))}});
    FAIL() << "expected a failure";
  } catch (const SettingsFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Failed to write " + file().string() + ": path contains invalid UTF-8 characters");
  }
  EXPECT_EQ(test::read_file(file()), R"({"roots":["/ok"]})");
}

// Four threads add ten entries each under distinct names, so 40 must remain. This holds only if
// reading, changing and writing form one step: if two threads started from the same list, the
// later write would drop the other's entry.
TEST_F(StoreRootsTest, ConcurrentUpdatesLoseNoEntry) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) {
        update_store_roots(file(), [&](StoreRegistry& r) {
          r.roots.push_back("/store-" + std::to_string(t) + "-" + std::to_string(i));
          return true;
        });
      }
    });
  }
  // All threads must finish before the count is taken, and they use the fixture through this, so
  // they must not outlive the test.
  for (auto& th : threads) th.join();
  EXPECT_EQ(load_store_roots(file()).roots.size(), 40u);
}

}  // namespace
}  // namespace fernwick::settings
