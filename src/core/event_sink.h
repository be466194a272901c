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

}  // namespace fernwick
