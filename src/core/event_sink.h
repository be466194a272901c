#pragma once

#include <string>
#include <string_view>

namespace fernwick {

/// Where events for the page go: the shell's bridge in the running launcher, a recorder in
/// tests. The payload is already JSON text; the sink only frames and delivers it.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

/// A sink that drops every event: what a service emits into when nobody listens.
inline EventSink& dropped_events() {
  struct Dropped final : EventSink {
    void emit(std::string_view, std::string) override {}
  };
  static Dropped sink;
  return sink;
}

}  // namespace fernwick
