/*
 * Hands a command's answer to its sink; a resolver destroyed while still holding its state answers
 * with an error.
 */
#include "main/command/call.h"

namespace fernwick::command {

Resolver::~Resolver() {
  if (state_) resolve(Answer::error("The command ended without an answer"));
}

void Resolver::resolve(Answer answer) {
  if (!state_) return;
  const auto state = std::move(state_);
  state->sink(std::move(answer));
}

}  // namespace fernwick::command
