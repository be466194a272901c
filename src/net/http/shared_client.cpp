/*
 * Keeps one process-wide HTTP client and builds it, and separate ones, from settings pulled
 * through an installable callback. The callback and the client slot each have their own lock, and
 * neither is held while settings are read or a client is built. Readers share the slot's lock; the
 * first use and a rebuild take it exclusively to fill or replace the client.
 */
#include "net/http/shared_client.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace fernwick::net::http {
namespace {

constexpr std::uint64_t kDefaultRequestTimeout = 10;

struct SettingsSource {
  std::mutex mutex;
  std::function<HttpSettings()> source;
};

SettingsSource& settings_source() {
  static SettingsSource instance;
  return instance;
}

// The process-wide shared client; empty until the first http_client() call.
struct SharedClientSlot {
  std::shared_mutex mutex;
  std::optional<HttpClient> client;
};

SharedClientSlot& HTTP_CLIENT() {
  static SharedClientSlot slot;
  return slot;
}

ClientOptions options_from(const HttpSettings& settings, bool follow_redirects) {
  ClientOptions options;
  options.proxy = settings.proxy;
  options.follow_redirects = follow_redirects;
  options.host_map = process_host_map();
  return options;
}

}  // namespace

void set_http_settings_source(std::function<HttpSettings()> source) {
  auto& slot = settings_source();
  std::lock_guard lock(slot.mutex);
  slot.source = std::move(source);
}

HttpSettings current_http_settings() {
  std::function<HttpSettings()> source;
  {
    auto& slot = settings_source();
    std::lock_guard lock(slot.mutex);
    // Copied so that the callback runs unlocked and may take locks of its own.
    source = slot.source;
  }
  return source ? source() : HttpSettings{};
}

std::uint64_t request_timeout_secs() {
  const std::uint64_t configured = current_http_settings().request_timeout;
  return configured == 0 ? kDefaultRequestTimeout : configured;
}

HttpClient build_http_client() { return HttpClient(options_from(current_http_settings(), true)); }

HttpClient oauth_http_client() { return HttpClient(options_from(current_http_settings(), false)); }

void rebuild_http_client() {
  // Built before locking, so callers keep getting the old client meanwhile.
  std::optional<HttpClient> fresh = build_http_client();
  auto& slot = HTTP_CLIENT();
  {
    std::unique_lock lock(slot.mutex);
    slot.client.swap(fresh);
  }
  // The old handle is let go here, outside the lock; its transfers in flight keep it alive.
}

HttpClient http_client() {
  auto& slot = HTTP_CLIENT();
  {
    std::shared_lock lock(slot.mutex);
    if (slot.client) return *slot.client;
  }
  HttpClient fresh = build_http_client();
  std::unique_lock lock(slot.mutex);
  // Another thread may have filled the slot since the shared lock was released; its client stays
  // and this one is dropped, after the lock, as it was declared earlier.
  if (!slot.client) slot.client = std::move(fresh);
  return *slot.client;
}

}  // namespace fernwick::net::http
