#include "store/installations_port.h"

#include <mutex>

#include "core/error.h"

namespace fernwick::store {
namespace {

/// The port before the installations area is connected: the list is not loaded.
class NoInstallations final : public InstallationsPort {
 public:
  std::optional<std::vector<InstallationPlace>> list() const override { return std::nullopt; }
  serde::RawJson apply_snapshot(const std::string&, const Snapshot&) override {
    throw Error("Installations config not initialized");
  }
  void set_content_count(const std::string&, std::string_view, std::uint64_t) override {}
};

struct PortSlot {
  std::mutex mutex;
  std::shared_ptr<InstallationsPort> port = std::make_shared<NoInstallations>();
};

// Never destroyed: background sweeps may ask it while the process exits.
PortSlot& slot() {
  static PortSlot& slot = *new PortSlot;
  return slot;
}

}  // namespace

std::optional<InstallationPlace> InstallationsPort::find(std::string_view installation_id) const {
  const auto all = list();
  if (!all) return std::nullopt;
  for (const auto& place : *all) {
    if (place.id == installation_id) return place;
  }
  return std::nullopt;
}

void set_installations_port(std::shared_ptr<InstallationsPort> port) {
  std::lock_guard lock(slot().mutex);
  slot().port = std::move(port);
}

std::shared_ptr<InstallationsPort> installations_port() {
  std::lock_guard lock(slot().mutex);
  return slot().port;
}

}  // namespace fernwick::store
