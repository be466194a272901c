#pragma once

#include <string>
#include <string_view>

#include "command/main_window.h"
#include "core/event_sink.h"

namespace fernwick::command {

/// The one event road as the services' event sink: every event goes through emit_event.
class MainWindowEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    emit_event(event, std::move(payload_json));
  }
};

/// The sink the services are handed in the running launcher.
EventSink& main_window_events();

}  // namespace fernwick::command
