#pragma once

// Internal to the bridge: what the accept loop may learn of a connection before it is served.

#include "platform/queued_connection.h"
#include "shell/bridge_state.h"

namespace fernwick::shell {

/// Whether the request head that has arrived whole on a connection just accepted passes the
/// gate with the secret or a session (check_head's `shown`), read from what waits in the socket
/// and left there. A head not whole yet, or a sign-in, shows nothing.
bool arrived_head_shows_who_it_is(BridgeState& state, const platform::QueuedConnection& connection);

}  // namespace fernwick::shell
