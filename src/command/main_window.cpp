/*
 * Holds the process-wide window handle and the event route to it: services emit into the shared
 * sink, which calls emit_event, which forwards to the handle once the slot is filled.
 */
#include "command/main_window.h"

#include "command/main_window_events.h"
#include "core/log.h"

namespace fernwick::command {

constinit SetOnce<std::unique_ptr<AppHandle>> MAIN_WINDOW{"Main window not initialized",
                                                          "Failed to set the app handle"};

std::atomic<bool> LAUNCHER_START_EMITTED{false};

void emit_event(std::string_view event, std::string payload_json) {
  auto* handle = MAIN_WINDOW.try_get();
  if (handle == nullptr) {
    log::logger("").warn("Dropped event {}: the main window is not ready", event);
    return;
  }
  (*handle)->emit(event, std::move(payload_json));
}

EventSink& main_window_events() {
  // Built on the first call; C++ guarantees a single construction even when several threads arrive
  // together.
  static MainWindowEvents events;
  return events;
}

}  // namespace fernwick::command
