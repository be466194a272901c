// The desktop Secret Service through libsecret's synchronous calls; glib stays in this file.
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "settings/secret_store.h"

namespace fernwick::settings {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "org.fernwick.Launcher.Setting",
      SECRET_SCHEMA_NONE,
      {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error != nullptr) g_error_free(error);
  }
  [[noreturn]] void raise(std::string_view step, std::string_view entry) const {
    const std::string cause = error != nullptr ? error->message : "unknown error";
    throw SecretStoreError("Failed to " + std::string(step) + " secret " + std::string(entry) +
                           " in the secret service: " + cause);
  }
};

class SecretServiceStore final : public SecretStore {
 public:
  std::optional<std::string> load(std::string_view entry) override {
    const std::string name(entry);
    ErrorHolder err;
    gchar* value =
        secret_password_lookup_sync(schema(), nullptr, &err.error, "entry", name.c_str(), nullptr);
    if (err.error != nullptr) err.raise("read", entry);
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    secret_password_free(value);
    return out;
  }

  void store(std::string_view entry, std::string_view secret) override {
    const std::string name(entry);
    const std::string value(secret);
    const std::string label = "Fernwick " + name;
    ErrorHolder err;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                   label.c_str(), value.c_str(), nullptr,
                                                   &err.error, "entry", name.c_str(), nullptr);
    if (!ok || err.error != nullptr) err.raise("store", entry);
  }

  void remove(std::string_view entry) override {
    const std::string name(entry);
    ErrorHolder err;
    secret_password_clear_sync(schema(), nullptr, &err.error, "entry", name.c_str(), nullptr);
    if (err.error != nullptr) err.raise("remove", entry);
  }

  std::string_view kind() const override { return "secret service"; }
};

}  // namespace

std::unique_ptr<SecretStore> open_secret_service_store() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') return nullptr;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (service == nullptr) return nullptr;
  g_object_unref(service);
  return std::make_unique<SecretServiceStore>();
}

std::unique_ptr<SecretStore> open_secret_store(const std::filesystem::path& data_dir) {
  if (auto service = open_secret_service_store()) return service;
  return open_encrypted_file_store(data_dir);
}

}  // namespace fernwick::settings
