#pragma once

namespace fernwick {

/// Asks the scheduler to run the calling thread in short slices: a thread that answers in short
/// bursts then gets a core soon after it wakes instead of waiting for a busy thread's slice to
/// end. It takes no larger share of the processors (its weight and nice value stay as they are),
/// and threads it starts later run with the usual slice. A system without such slices keeps its
/// own; nothing fails.
void ask_for_short_slices();

}  // namespace fernwick
