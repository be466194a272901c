// Secrets sealed with AES-256-GCM under a per-user key file, for machines without a Secret
// Service. secrets.dat holds a version line, then one "entry<TAB>sealed" line per entry.
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/atomic_file.h"
#include "settings/secret_cipher.h"
#include "settings/secret_store.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

// Reading demands exactly this first line, so changing it makes existing secret files count as
// damaged.
constexpr std::string_view kVersionLine = "fernwick-secrets 1";
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// None means only that the file does not exist; other failures throw. store() relies on this,
// since it creates a new key on none and must not do so over a key it merely failed to read.
std::optional<std::string> read_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (ec) throw SecretStoreError("Failed to read " + path.string() + ": " + ec.message());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw SecretStoreError("Failed to read " + path.string());
  return text.str();
}

// Turns the platform error into SecretStoreError, the type the rest of the store throws.
void write_file(const fs::path& path, std::string_view bytes) {
  try {
    platform::atomic_write_file(path, bytes, kOwnerOnly);
  } catch (const Error& e) {
    throw SecretStoreError(e.what());
  }
}

// Nothing is cached: each operation reads the files afresh, and a change rewrites the whole values
// file. The public operations hold the mutex across that read and write, so two threads cannot
// lose each other's entries; the private helpers expect it to be held already.
class EncryptedFileStore final : public SecretStore {
 public:
  explicit EncryptedFileStore(fs::path data_dir)
      : key_path_(data_dir / "secrets.key"), values_path_(data_dir / "secrets.dat") {}

  std::optional<std::string> load(std::string_view entry) override {
    std::lock_guard lock(mutex_);
    const auto values = read_values();
    const auto it = values.find(std::string(entry));
    // Looked up before the key is read, so an absent entry gives none even when no key file exists
    // yet.
    if (it == values.end()) return std::nullopt;
    const auto key = read_key();
    if (!key)
      throw SecretStoreError("Failed to read secret " + std::string(entry) + ": key is missing");
    return open_secret(*key, entry, it->second);
  }

  void store(std::string_view entry, std::string_view secret) override {
    // These two characters separate the fields and lines of the values file, so a name holding one
    // could not be read back.
    if (entry.find_first_of("\t\n") != std::string_view::npos) {
      throw SecretStoreError("Secret entry names hold no tab or line break");
    }
    std::lock_guard lock(mutex_);
    auto key = read_key();
    if (!key) {
      key = generate_secret_key();
      // The key reaches the disk before a value sealed under it; if this write throws, the values
      // file is still untouched.
      write_file(key_path_,
                 std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
    }
    // A damaged values file throws here, before anything is written over it.
    auto values = read_values();
    values[std::string(entry)] = seal_secret(*key, entry, secret);
    write_values(values);
  }

  void remove(std::string_view entry) override {
    std::lock_guard lock(mutex_);
    auto values = read_values();
    // Removing an unknown entry succeeds without writing, so it creates no file.
    if (values.erase(std::string(entry)) == 0) return;
    write_values(values);
  }

  std::string_view kind() const override { return "encrypted file"; }

 private:
  std::optional<SecretKey> read_key() const {
    const auto bytes = read_file(key_path_);
    if (!bytes) return std::nullopt;
    SecretKey key{};
    // A key file of another size is never replaced: the values sealed under it would be lost.
    if (bytes->size() != key.size()) {
      throw SecretStoreError("Secret key file " + key_path_.string() + " is damaged");
    }
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
  }

  std::map<std::string, std::string> read_values() const {
    std::map<std::string, std::string> values;
    const auto text = read_file(values_path_);
    if (!text) return values;
    std::istringstream lines(*text);
    std::string line;
    if (!std::getline(lines, line) || line != kVersionLine) {
      throw SecretStoreError("Secret file " + values_path_.string() + " is damaged");
    }
    while (std::getline(lines, line)) {
      // The first tab splits the line, and if a name occurs twice the later line wins.
      const auto tab = line.find('\t');
      if (tab == std::string::npos) {
        throw SecretStoreError("Secret file " + values_path_.string() + " is damaged");
      }
      values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
  }

  void write_values(const std::map<std::string, std::string>& values) const {
    std::string text(kVersionLine);
    text += '\n';
    // The map keeps the lines sorted by entry name.
    for (const auto& [entry, sealed] : values) text += entry + '\t' + sealed + '\n';
    write_file(values_path_, text);
  }

  fs::path key_path_;
  fs::path values_path_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<SecretStore> open_encrypted_file_store(fs::path data_dir) {
  return std::make_unique<EncryptedFileStore>(std::move(data_dir));
}

}  // namespace fernwick::settings
