#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "coop/api/coop_addresses.h"
#include "coop/state/coop_state.h"
#include "core/runtime.h"
#include "net/http/host_map.h"
#include "net/http/http_client.h"
#include "support/event_recorder.h"
#include "support/fakes/fake_coop_service.h"

namespace fernwick::test {

/// The co-op state wired to a FakeCoopService through the host map, an event recorder for the
/// page and a product account the test changes. Waits of the co-op tasks run at 1/100 of their
/// length. Installations "inst-1" and "inst-2" run the plain game 1.20.1. Tunnels are not started:
/// each start is recorded with a handle the test can inspect.
struct CoopHarness {
  CoopHarness() {
    auto map = std::make_shared<const net::http::HostMap>(
        *net::http::HostMap::parse(service.host_map_text()));
    coop::state::CoopServices services;
    services.executor = runtime.executor();
    services.ensure_token = [this]() -> boost::asio::awaitable<std::optional<std::string>> {
      std::lock_guard lock(mutex);
      co_return token;
    };
    services.has_account = [this] {
      std::lock_guard lock(mutex);
      return account.has_value();
    };
    services.current_account = [this] {
      std::lock_guard lock(mutex);
      return account;
    };
    services.emit = [this](std::string_view event, std::string payload) {
      EventSink& sink = events;
      sink.emit(event, std::move(payload));
    };
    services.requests = coop::api::LobbyRequests(net::http::HttpClient({.host_map = map}));
    services.socket_url = std::string(coop::api::kCoopSocketUrl);
    services.host_map = map;
    services.pause = [](std::chrono::milliseconds wait) { return wait / 100; };
    services.start_tunnel = [this](coop::tunnel::TunnelTarget target,
                                   std::shared_ptr<coop::tunnel::TunnelLobby> lobby) {
      if (real_tunnel) return real_tunnel(std::move(target), std::move(lobby));
      auto handle = coop::state::TaskHandle::detached_for_test(runtime.executor());
      std::lock_guard lock(mutex);
      tunnels.push_back({std::move(target), handle});
      return handle;
    };
    services.host_runtime = [](const std::string& id) -> std::optional<coop::api::LocalRuntime> {
      if (id != "inst-1" && id != "inst-2") return std::nullopt;
      return coop::api::LocalRuntime{.mc_version = "1.20.1", .loader = coop::api::LoaderRef{}};
    };
    coop = std::make_shared<coop::state::CoopState>(std::move(services));
  }

  // The lobby's tasks and the recorded tunnels' strands go before the runtime that runs them.
  ~CoopHarness() {
    coop->with_lobby([](std::optional<coop::state::ActiveLobby>& lobby) { lobby.reset(); });
    std::lock_guard lock(mutex);
    tunnels.clear();
  }
  CoopHarness(const CoopHarness&) = delete;
  CoopHarness& operator=(const CoopHarness&) = delete;

  void sign_in(std::string new_token, std::string id, std::string nickname) {
    std::lock_guard lock(mutex);
    token = std::move(new_token);
    account = coop::state::CoopAccount{std::move(id), std::move(nickname)};
  }
  void sign_out() {
    std::lock_guard lock(mutex);
    token.reset();
    account.reset();
  }

  /// Makes `lobby` the one the co-op state holds, as if it had been joined.
  void put_lobby(coop::state::ActiveLobby lobby) {
    coop->with_lobby(
        [&](std::optional<coop::state::ActiveLobby>& slot) { slot = std::move(lobby); });
  }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return runtime.block_on(std::move(task));
  }

  /// The events as "name payload" lines, in order.
  [[nodiscard]] std::vector<std::string> event_lines() const {
    std::vector<std::string> out;
    for (const auto& event : events.events()) out.push_back(event.name + " " + event.payload);
    return out;
  }
  [[nodiscard]] std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& event : events.events()) out.push_back(event.name);
    return out;
  }

  struct StartedTunnel {
    coop::tunnel::TunnelTarget target;
    coop::state::TaskHandle handle;
  };

  FakeCoopService service;
  EventRecorder events;
  std::mutex mutex;
  std::optional<std::string> token = "token-a";
  std::optional<coop::state::CoopAccount> account = coop::state::CoopAccount{"acc-a", "Alice"};
  std::vector<StartedTunnel> tunnels;
  /// Starts the tunnel instead of recording it, when set.
  coop::state::TunnelStarter real_tunnel;
  std::shared_ptr<coop::state::CoopState> coop;
  Runtime runtime{2};
};

}  // namespace fernwick::test
