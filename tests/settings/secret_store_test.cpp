/*
 * Exercises the file-backed store for secrets and the cipher beneath it. The store keeps a key
 * file and a data file in one folder, and the cases check its round trips, its file permissions
 * and its behaviour when the key is damaged or the folder is absent. The cipher is then tested
 * directly, without files, for its tie to both the key and the entry name.
 */
#include "settings/secret_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/secret_cipher.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::settings {
namespace {
namespace fs = std::filesystem;

class EncryptedFileStoreTest : public test::TempHomeTest {
 protected:
  fs::path dir() const { return home() / ".fernwick"; }
  // The folder has to exist before anything is stored, since a store opened on an absent folder
  // fails on its first write.
  void SetUp() override { fs::create_directories(dir()); }
};

TEST_F(EncryptedFileStoreTest, StoresReadsReplacesAndRemoves) {
  auto store = open_encrypted_file_store(dir());
  EXPECT_EQ(store->load("proxy_password"), std::nullopt);
  store->store("proxy_password", "hunter2");
  // An empty secret is a stored value and must read back as "", apart from nullopt for an entry
  // that was never stored.
  store->store("modrinth_api_key", "");
  EXPECT_EQ(store->load("proxy_password"), "hunter2");
  EXPECT_EQ(store->load("modrinth_api_key"), "");

  // A fresh instance reads what the first one wrote.
  auto again = open_encrypted_file_store(dir());
  again->store("proxy_password", "correct horse");
  // The first instance must see what the second one wrote, so a load may not answer from values
  // remembered earlier.
  EXPECT_EQ(store->load("proxy_password"), "correct horse");
  again->remove("proxy_password");
  // Removing an unknown entry is no error and leaves the other entries alone.
  again->remove("never_stored");
  EXPECT_EQ(store->load("proxy_password"), std::nullopt);
  EXPECT_EQ(store->load("modrinth_api_key"), "");
}

TEST_F(EncryptedFileStoreTest, FilesAreOwnerOnlyAndHoldNoPlainText) {
  auto store = open_encrypted_file_store(dir());
  store->store("curseforge_api_key", "plain-key-value");
  for (const char* name : {"secrets.key", "secrets.dat"}) {
    // The mask keeps the group and others bits; none of them may be set on either file.
    const auto perms = fs::status(dir() / name).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << name;
  }
  EXPECT_EQ(fs::file_size(dir() / "secrets.key"), 32u);
  EXPECT_EQ(test::read_file(dir() / "secrets.dat").find("plain-key-value"), std::string::npos);
}

TEST_F(EncryptedFileStoreTest, DamagedKeyIsReportedAndNeverReplaced) {
  auto store = open_encrypted_file_store(dir());
  store->store("proxy_password", "secret");
  { std::ofstream(dir() / "secrets.key", std::ios::trunc) << "short"; }
  // The block above closes the stream, so the five bytes are on disk before the load. Storing must
  // fail as well as loading: a new key written in place of the damaged one would leave the entries
  // already sealed unreadable for good.
  EXPECT_THROW(store->load("proxy_password"), SecretStoreError);
  EXPECT_THROW(store->store("proxy_password", "x"), SecretStoreError);
  EXPECT_EQ(test::read_file(dir() / "secrets.key"), "short");
}

TEST_F(EncryptedFileStoreTest, StoreFailureIsReported) {
  // Opening doesn't throw on the absent folder; the failure surfaces at the first store.
  auto store = open_encrypted_file_store(dir() / "missing-folder");
  EXPECT_THROW(store->store("proxy_password", "secret"), SecretStoreError);
}

TEST(SecretCipherTest, ValueIsBoundToItsEntryAndKey) {
  const SecretKey key = generate_secret_key();
  const std::string sealed = seal_secret(key, "proxy_password", "s3cret");
  EXPECT_EQ(open_secret(key, "proxy_password", sealed), "s3cret");
  // The entry name takes part in the sealing, so a value moved under another entry fails to open
  // even with the right key.
  EXPECT_THROW(open_secret(key, "modrinth_api_key", sealed), SecretStoreError);
  EXPECT_THROW(open_secret(generate_secret_key(), "proxy_password", sealed), SecretStoreError);
  std::string tampered = sealed;
  // The swap always changes the character and stays within the base64 alphabet, so the text still
  // decodes and the refusal has to come from the integrity check. Malformed base64 is the separate
  // case below.
  tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
  EXPECT_THROW(open_secret(key, "proxy_password", tampered), SecretStoreError);
  EXPECT_THROW(open_secret(key, "proxy_password", "not base64!"), SecretStoreError);
  // Two seals of one value differ (fresh nonce each time).
  EXPECT_NE(seal_secret(key, "e", "v"), seal_secret(key, "e", "v"));
}

}  // namespace
}  // namespace fernwick::settings
