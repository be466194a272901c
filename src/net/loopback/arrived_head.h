#pragma once

#include "platform/queued_connection.h"

namespace fernwick::net::loopback {

/// Whether what has arrived on a connection just accepted is the start of a request head that has
/// not ended: bytes that hold no blank line within the longest head the bridge takes. Nothing
/// arrived yet is not such a start (a caller's request may be on its way). Reads nothing out of
/// the socket.
bool holds_partial_head(const platform::QueuedConnection& connection);

}  // namespace fernwick::net::loopback
