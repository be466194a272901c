#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace fernwick::platform {

/// Runs `work` on a new thread with a stack of `stack_bytes` bytes, named `name` (cut to the 15
/// characters the system keeps), and waits for it. Answers false, without running `work`, when
/// the thread cannot be started. An exception of `work` is thrown again here, after the join.
bool run_on_stack_thread(std::size_t stack_bytes, std::string_view name,
                         const std::function<void()>& work);

/// The stack size of the calling thread in bytes; 0 when the system does not say.
std::size_t current_thread_stack_size();

}  // namespace fernwick::platform
