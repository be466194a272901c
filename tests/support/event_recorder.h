#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_sink.h"

namespace fernwick::test {

/// One event as the sink received it.
struct RecordedEvent {
  std::string name;
  std::string payload;  ///< the JSON text as emitted

  /// The payload parsed; throws when the emitter wrote something that is not JSON.
  [[nodiscard]] nlohmann::json json() const { return nlohmann::json::parse(payload); }
};

/// An EventSink that keeps every emitted event, in order, for assertions. Emitters may call it
/// from any thread; tests read copies.
class EventRecorder final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override;

  /// Every event so far, in emission order.
  [[nodiscard]] std::vector<RecordedEvent> events() const;
  /// The payloads of the events with this name, in emission order.
  [[nodiscard]] std::vector<nlohmann::json> payloads(std::string_view name) const;
  /// How many events with this name arrived.
  [[nodiscard]] std::size_t count(std::string_view name) const;
  /// Blocks until at least `count` events with this name arrived or the wait limit passes;
  /// answers whether they arrived. For events emitted by background work; the limit is a
  /// safety net against a hung test, not a speed expectation.
  bool wait_for(std::string_view name, std::size_t count = 1,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  void clear();

 private:
  [[nodiscard]] std::size_t count_locked(std::string_view name) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<RecordedEvent> events_;
};

}  // namespace fernwick::test
