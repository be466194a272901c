#pragma once

#include <optional>
#include <string>

namespace fernwick::app {

/// Takes a co-op session id from a deep link: logs "Received co-op join deep link", keeps the
/// id as the pending link (replacing an earlier one) and, once `launcher:start` has been
/// emitted and the main window is published, sends it to the page as `coop:deep_link`.
void handle_coop_deep_link(const std::string& session_id);

/// The pending co-op session id, emptying the slot.
std::optional<std::string> take_pending_coop_link();

}  // namespace fernwick::app
