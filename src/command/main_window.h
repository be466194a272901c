#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/event_sink.h"
#include "core/set_once.h"

namespace fernwick::command {

/// The application handle of the main window: the one road of every event to the page. Its
/// mutex serialises the emitters of the whole backend.
class AppHandle {
 public:
  explicit AppHandle(EventSink& sink) : sink_(&sink) {}

  /// Sends `event` with `payload_json` (JSON text) to the page; dropped once closed.
  void emit(std::string_view event, std::string payload_json) {
    std::lock_guard lock(mutex_);
    emit_locked(event, std::move(payload_json));
  }

  /// Holds the handle across several steps (the start-up loader emits and records under it).
  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

  /// Emits while the caller already holds lock().
  void emit_locked(std::string_view event, std::string payload_json) {
    if (sink_ != nullptr) sink_->emit(event, std::move(payload_json));
  }

  /// Ends the road to the page before the sink goes away: background work that is still running
  /// while the process ends emits into nothing instead of into a destroyed sink. Waits for an
  /// emit in progress.
  void close() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
  }

 private:
  std::mutex mutex_;
  EventSink* sink_;
};

/// Filled once by the setup routine; nothing clears it. Filling it twice ends the process with
/// "Failed to set the app handle".
extern constinit SetOnce<std::unique_ptr<AppHandle>> MAIN_WINDOW;

/// Set once, just before `launcher:start` is emitted; never cleared.
extern std::atomic<bool> LAUNCHER_START_EMITTED;

/// Emits through MAIN_WINDOW. While the slot is empty the event is dropped and a warning naming
/// it is logged ("Dropped event {}: the main window is not ready").
void emit_event(std::string_view event, std::string payload_json);

}  // namespace fernwick::command
