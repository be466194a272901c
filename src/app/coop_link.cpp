#include "app/coop_link.h"

#include <mutex>

#include "command/main_window.h"
#include "core/log.h"
#include "serde/json.h"

namespace fernwick::app {
namespace {

std::mutex pending_mutex;
std::optional<std::string> pending_link;

}  // namespace

void handle_coop_deep_link(const std::string& session_id) {
  log::logger("coop").info("Received co-op join deep link");
  {
    std::lock_guard lock(pending_mutex);
    pending_link = session_id;
  }
  if (!command::LAUNCHER_START_EMITTED.load(std::memory_order_relaxed)) return;
  auto* handle = command::MAIN_WINDOW.try_get();
  if (handle == nullptr) return;
  (*handle)->emit("coop:deep_link", serde::to_json(session_id));
}

std::optional<std::string> take_pending_coop_link() {
  std::lock_guard lock(pending_mutex);
  return std::exchange(pending_link, std::nullopt);
}

}  // namespace fernwick::app
