#pragma once

namespace fernwick::platform {

/// Hands back to the system the memory that the allocator still keeps after it was freed.
/// glibc keeps what threads freed in their arenas, and raises its threshold for mapping large
/// blocks on their own after each such block is freed, so a large answer (tens of MiB of text
/// and records made and freed across threads) stays resident for the rest of the run
/// otherwise. Walks every arena: for the end of rare large pieces of work, not for every call.
/// Does nothing with another allocator.
void return_freed_memory();

/// Sets the allocator up so that what large pieces of work free goes back to the system as it
/// is freed. glibc keeps small freed blocks apart (its fast bins) until a later consolidation,
/// so the big stretches that a parse freed around them do not reach the top of their thread's
/// arena at once; the consolidation of return_freed_memory() then joins them into that top,
/// which malloc_trim gives back only for the main arena, and the threshold for trimming a
/// thread's arena rises with every large block freed (up to 64 MiB). Without the fast bins and
/// with fixed thresholds (blocks of 1 MiB or more mapped on their own, an arena's free top kept
/// up to 4 MiB) each arena gives back what it no longer holds. For the start of the process,
/// while it has one thread. Does nothing with another allocator.
void release_freed_memory_promptly();

}  // namespace fernwick::platform
