/*
 * Sees that a call is answered once: a resolver gives up its state with the first answer, and one
 * destroyed or overwritten while pending sends a failure text instead.
 */
#include "command/call.h"

namespace fernwick::command {

namespace {

constexpr const char* kUnanswered = "The command ended without an answer";

}  // namespace

Answer answer_of_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return Answer::error(error.what());
  } catch (...) {
    return Answer::error("The command failed");
  }
}

Resolver::~Resolver() {
  if (state_) resolve(Answer::error(kUnanswered));
}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
  if (this != &other) {
    if (state_) resolve(Answer::error(kUnanswered));
    state_ = std::move(other.state_);
  }
  return *this;
}

void Resolver::resolve(Answer answer) {
  if (!state_) return;
  // Emptied before the sink runs, so a resolve() made from inside the sink finds no state and
  // returns.
  const auto state = std::move(state_);
  state->sink(std::move(answer));
}

}  // namespace fernwick::command
