#pragma once

namespace fernwick::platform {

/// Hands back to the system the memory that the allocator still keeps after it was freed.
/// glibc keeps what threads freed in their arenas, and raises its threshold for mapping large
/// blocks on their own after each such block is freed, so a large answer (tens of MiB of text
/// and records made and freed across threads) stays resident for the rest of the run
/// otherwise. Walks every arena: for the end of rare large pieces of work, not for every call.
/// Does nothing with another allocator.
void return_freed_memory();

}  // namespace fernwick::platform
