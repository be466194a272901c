#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernwick::app {

/// The start-up path: the links among the launch arguments, each turned into a session id and
/// handed to the co-op side in order. Links that yield no id are dropped silently.
void handle_startup_deep_links(const std::vector<std::string>& launch_args);

/// The running path: the payload of "deep-link://new-url", a JSON array of URL strings. A
/// payload that is not such an array is ignored without a log record.
void handle_new_url_event(std::string_view payload_json);

}  // namespace fernwick::app
