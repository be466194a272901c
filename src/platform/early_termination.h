#pragma once

namespace fernwick::platform {

/// Whether SIGTERM or SIGINT arrived before the launcher's own signal handling was in place.
/// From the first instant of the process (before the libraries' initialisers and before
/// main), such a signal is only noted instead of ending the process by its default action.
bool early_termination_requested();

/// Sends the noted signal again, now to the handling the process has installed since; does
/// nothing when none was noted.
void replay_early_termination();

}  // namespace fernwick::platform
