#pragma once

#include <system_error>

namespace fernwick::platform {

/// Asks the system to hand a connection to the listening socket's accept only once its first
/// bytes have come (a caller that speaks first, as an HTTP client does): one that has connected
/// and said nothing yet then costs the listener neither a handle nor a decision, and the ones it
/// accepts show at once what they are. One that says nothing for about a second is handed on
/// all the same. Without such a setting on this system nothing changes; the error says why.
std::error_code accept_when_bytes_come(int listening_fd);

}  // namespace fernwick::platform
