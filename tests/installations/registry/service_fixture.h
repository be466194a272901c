#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "installations/registry/installation_service.h"
#include "serde/json.h"
#include "support/files.h"

namespace fernwick::installations::registry::test {

/// A service over folders of a temporary root, with a version list that knows "1.21.4"
/// (Release) and "24w10a" (Snapshot), recording its events and saves.
class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() : service_(make_context()) {}

  InstallationContext make_context() {
    InstallationContext c;
    c.installations_dir = [this] {
      if (auto hook = std::exchange(on_installations_dir_, nullptr)) hook();
      return root_ / "installations";
    };
    c.default_game_dir = [this] { return root_ / ".minecraft"; };
    c.icons_dir = [this] { return root_ / "icons"; };
    c.latest_release = [this] { return latest_; };
    c.version_type = [](std::string_view v) -> std::string {
      return v == "1.21.4" ? "Release" : v == "24w10a" ? "Snapshot" : "unknown";
    };
    c.emit = [this](std::string_view event, const std::string& payload) {
      events_.emplace_back(std::string(event), payload);
    };
    c.save = [this](const InstallationConfiguration& config) {
      saves_.push_back(serde::to_json(config));
    };
    c.is_busy = [this](std::string_view id) { return id == busy_; };
    c.forget_removed = [this](const Installation& i, const std::filesystem::path&) {
      forgotten_.push_back(i.id);
    };
    return c;
  }

  /// Loads a list of installations named by id (no game directory of their own).
  void load(const std::vector<std::string>& ids, const std::string& current = "") {
    InstallationConfiguration config;
    for (const auto& id : ids) {
      Installation i;
      i.id = id;
      i.name = id;
      i.version = "1.21.4";
      config.installations.push_back(i);
    }
    config.current_installation = current;
    ASSERT_TRUE(service_.load(std::move(config)));
  }

  Installation named(const std::string& name, const std::string& version = "1.21.4") {
    Installation i;
    i.name = name;
    i.version = version;
    return i;
  }

  std::vector<std::string> ids() {
    std::vector<std::string> out;
    const auto config = service_.snapshot();
    for (const auto& i : config->installations) out.push_back(i.id);
    return out;
  }

  std::filesystem::path installations() const { return root_ / "installations"; }

  fernwick::test::TempFolder root_;
  std::optional<std::string> latest_ = "1.21.4";
  std::string busy_ = "(none)";
  std::vector<std::pair<std::string, std::string>> events_;
  std::vector<std::string> saves_;
  std::vector<std::string> forgotten_;
  /// Runs once, the next time the service asks for the installations folder.
  std::function<void()> on_installations_dir_;
  InstallationService service_;
};

/// The text of the InstallationError `fn` throws, or "(no error)".
template <class F>
std::string error_of(F fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace fernwick::installations::registry::test
