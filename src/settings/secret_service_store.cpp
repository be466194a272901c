// The desktop Secret Service through libsecret's synchronous calls; glib stays in this file.
// libsecret, and the dozen libraries it needs, are loaded only when a session bus is there to
// offer the service: most starts never use them, and loading them cost every start time and
// memory.
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/shared_library.h"
#include "settings/secret_store.h"

namespace fernwick::settings {
namespace {

// The calls made here, each of the type its header declares.
struct SecretCalls {
  decltype(&secret_password_lookup_sync) lookup;
  decltype(&secret_password_free) free_password;
  decltype(&secret_password_store_sync) store;
  decltype(&secret_password_clear_sync) clear;
  decltype(&secret_service_get_sync) get_service;
  decltype(&g_error_free) free_error;
  decltype(&g_object_unref) unref;
};

// All or nothing: one missing function gives nullopt, so whoever holds a SecretCalls may call its
// members without checking them.
std::optional<SecretCalls> load_secret_calls() {
  const auto library = platform::SharedLibrary::open("libsecret-1.so.0");
  if (!library) return std::nullopt;
  // The initializers are positional and must follow the member order of SecretCalls.
  SecretCalls calls{
      library->function<decltype(&secret_password_lookup_sync)>("secret_password_lookup_sync"),
      library->function<decltype(&secret_password_free)>("secret_password_free"),
      library->function<decltype(&secret_password_store_sync)>("secret_password_store_sync"),
      library->function<decltype(&secret_password_clear_sync)>("secret_password_clear_sync"),
      library->function<decltype(&secret_service_get_sync)>("secret_service_get_sync"),
      library->function<decltype(&g_error_free)>("g_error_free"),
      library->function<decltype(&g_object_unref)>("g_object_unref")};
  if (!calls.lookup || !calls.free_password || !calls.store || !calls.clear || !calls.get_service ||
      !calls.free_error || !calls.unref)
    return std::nullopt;
  return calls;
}

/// The calls, loaded on first use; null when libsecret cannot be loaded.
const SecretCalls* secret_calls() {
  // The static makes loading a single attempt per process, with a failure remembered too, and
  // keeps the table in place for the stores that refer to it.
  static const std::optional<SecretCalls> calls = load_secret_calls();
  return calls ? &*calls : nullptr;
}

// Items are found by the schema name and the one attribute "entry", so changing either would leave
// secrets stored earlier out of reach. The pair with the null name ends the attribute list.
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

// Owns the GError of one call and frees it on every way out, including the throw in `raise`. An
// error can only come from a loaded call, so `secret_calls()` is not null in the destructor.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error != nullptr) secret_calls()->free_error(error);
  }
  [[noreturn]] void raise(std::string_view step, std::string_view entry) const {
    // Copied into a string because unwinding frees the GError before the exception is caught.
    const std::string cause = error != nullptr ? error->message : "unknown error";
    throw SecretStoreError("Failed to " + std::string(step) + " secret " + std::string(entry) +
                           " in the secret service: " + cause);
  }
};

class SecretServiceStore final : public SecretStore {
 public:
  explicit SecretServiceStore(const SecretCalls& calls) : calls_(calls) {}

  std::optional<std::string> load(std::string_view entry) override {
    // A string_view need not end in NUL, which the C call requires, hence the copy.
    const std::string name(entry);
    ErrorHolder err;
    // The attributes are passed as name and value pairs, and the last nullptr ends them.
    gchar* value = calls_.lookup(schema(), nullptr, &err.error, "entry", name.c_str(), nullptr);
    // A null value stands for both a failure and an absent entry, so the error has to be checked
    // first.
    if (err.error != nullptr) err.raise("read", entry);
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    // The text comes from libsecret and must go back through its own free function, after the copy
    // is taken.
    calls_.free_password(value);
    return out;
  }

  void store(std::string_view entry, std::string_view secret) override {
    const std::string name(entry);
    const std::string value(secret);
    // The label is what keyring tools display; lookups use the "entry" attribute instead.
    const std::string label = "Fernwick " + name;
    ErrorHolder err;
    const gboolean ok =
        calls_.store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                     &err.error, "entry", name.c_str(), nullptr);
    if (!ok || err.error != nullptr) err.raise("store", entry);
  }

  void remove(std::string_view entry) override {
    const std::string name(entry);
    ErrorHolder err;
    // The call's result is ignored because it is also false when nothing matched; only an error
    // counts as failure, so removing an absent entry succeeds.
    calls_.clear(schema(), nullptr, &err.error, "entry", name.c_str(), nullptr);
    if (err.error != nullptr) err.raise("remove", entry);
  }

  std::string_view kind() const override { return "secret service"; }

 private:
  // Refers to the static table in `secret_calls`, not to a copy.
  const SecretCalls& calls_;
};

}  // namespace

std::unique_ptr<SecretStore> open_secret_service_store() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Comes before `secret_calls` so that libsecret is not loaded without a bus; an empty variable
  // counts as unset.
  if (bus == nullptr || *bus == '\0') return nullptr;
  const SecretCalls* calls = secret_calls();
  if (calls == nullptr) return nullptr;
  GError* error = nullptr;
  // Only a probe for a service that answers: the reference is dropped at once, and an error is
  // freed without a report since null already tells the caller to look elsewhere.
  SecretService* service = calls->get_service(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error != nullptr) calls->free_error(error);
  if (service == nullptr) return nullptr;
  calls->unref(service);
  return std::make_unique<SecretServiceStore>(*calls);
}

std::unique_ptr<SecretStore> open_secret_store(const std::filesystem::path& data_dir) {
  // The first store that opens is the only one used; the two are not combined, and `data_dir`
  // matters only for the fallback.
  if (auto service = open_secret_service_store()) return service;
  return open_encrypted_file_store(data_dir);
}

}  // namespace fernwick::settings
