#pragma once

// A bridge call with a deadline: a command that hangs the launcher fails its row instead of the
// whole run.

#include <chrono>
#include <optional>
#include <string>

#include "support/bridge_client.h"

namespace fernwick::test::bridge {

/// POST /ipc/<name> with the JSON body; none when no answer came within `deadline`.
std::optional<BridgeReply> call_within(const BridgeClient& client, const std::string& name,
                                       const std::string& body,
                                       std::chrono::steady_clock::duration deadline);

/// Whether the process runs (neither gone nor a zombie waiting to be reaped).
bool running(int pid);

}  // namespace fernwick::test::bridge
