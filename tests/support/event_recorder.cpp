/*
 * Keeps events in a vector behind one mutex, so that threads emitting events and a test reading
 * them can overlap. Each emit signals a condition variable, and a waiting test then recounts the
 * events of its name. Readers get copies or counts made under the lock.
 */
#include "support/event_recorder.h"

#include <algorithm>

namespace fernwick::test {

void EventRecorder::emit(std::string_view event, std::string payload_json) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  arrived_.notify_all();
}

std::vector<RecordedEvent> EventRecorder::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<nlohmann::json> EventRecorder::payloads(std::string_view name) const {
  std::vector<nlohmann::json> out;
  // events() locks and returns a copy, so parsing runs without the lock.
  for (const auto& event : events()) {
    if (event.name == name) out.push_back(event.json());
  }
  return out;
}

std::size_t EventRecorder::count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return count_locked(name);
}

bool EventRecorder::wait_for(std::string_view name, std::size_t count,
                             std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return count_locked(name) >= count; });
}

void EventRecorder::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

// The caller must hold mutex_, which is not recursive.
std::size_t EventRecorder::count_locked(std::string_view name) const {
  return static_cast<std::size_t>(std::ranges::count_if(
      events_, [&](const RecordedEvent& event) { return event.name == name; }));
}

}  // namespace fernwick::test
