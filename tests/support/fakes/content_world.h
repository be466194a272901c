#pragma once

// A launcher process as the content sources see it, for tests of the providers, the search and
// the content download: the settings point both services at one FakeContentServices, events go
// to a recorder in the main window's slot, and one installation ("inst") has its game
// directory in the temporary home.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/main_window.h"
#include "store/installations_port.h"
#include "serde/raw_json.h"
#include "settings/common_config.h"
#include "support/event_recorder.h"
#include "support/fakes/content_services.h"
#include "support/run_async.h"
#include "support/temp_home.h"

namespace fernwick::test {

/// The text of the failure of an asynchronous call, or "no error".
template <class T>
std::string failure_of(boost::asio::awaitable<T> task) {
  try {
    run_async(std::move(task));
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no error";
}

/// The installations list with one installation whose game directory is given.
class OneInstallationPort final : public store::InstallationsPort {
 public:
  explicit OneInstallationPort(std::filesystem::path game_dir) : game_dir_(std::move(game_dir)) {}
  std::optional<std::vector<store::InstallationPlace>> list() const override {
    return std::vector<store::InstallationPlace>{{"inst", game_dir_}};
  }
  serde::RawJson apply_snapshot(const std::string&, const store::Snapshot&) override {
    return {};
  }
  void set_content_count(const std::string&, std::string_view, std::uint64_t) override {}

 private:
  std::filesystem::path game_dir_;
};

class ContentWorldTest : public SettingsHomeTest {
 protected:
  void SetUp() override {
    SettingsHomeTest::SetUp();
    if (IsSkipped()) return;
    settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
      c.network_settings.modrinth_base_url = services.modrinth_base();
      c.network_settings.curseforge_base_url = services.curseforge_base();
      c.network_settings.modrinth_cdn_base_url.reset();
      c.network_settings.curseforge_cdn_base_url.reset();
    });
    command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(events));
    store::set_installations_port(std::make_shared<OneInstallationPort>(game_dir()));
    ::setenv("FERNWICK_IP_INFO_URL", services.ip_info_base().c_str(), 1);
  }
  void TearDown() override {
    if (auto* window = command::MAIN_WINDOW.try_get()) (*window)->close();
    store::set_installations_port(nullptr);
    ::unsetenv("FERNWICK_IP_INFO_URL");
  }

  [[nodiscard]] std::filesystem::path game_dir() const { return home() / "instances" / "inst"; }
  [[nodiscard]] std::filesystem::path mods() const { return game_dir() / "mods"; }

  /// The `mod-download:progress` events so far as "phase current/total item" ("-" for none).
  std::vector<std::string> progress() const {
    std::vector<std::string> seen;
    for (const auto& p : events.payloads("mod-download:progress")) {
      seen.push_back(p["phase"].get<std::string>() + " " + p["current"].dump() + "/" +
                     p["total"].dump() + " " +
                     (p["current_item"].is_null() ? "-" : p["current_item"].get<std::string>()));
    }
    return seen;
  }

  /// Changes one part of the settings.
  template <class F>
  void configure(F change) {
    settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) { change(c); });
  }

  FakeContentServices services;
  EventRecorder events;
};

}  // namespace fernwick::test
