/*
 * Joins the stop command to a game that may not exist yet, and passes a launch's error to the
 * page. request_stop and attach share one mutex, so whichever comes first, the game is asked to
 * close.
 */
#include "game/launch/steps/launch_context.h"

#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::game::launch::steps {

bool LaunchControl::request_stop() {
  std::lock_guard lock(mutex_);
  stop_requested_ = true;
  // A download in flight stops at once.
  cancel_.trip();
  // False means no game was attached: the stop then lives on in the flag and the tripped token.
  if (!game_) return false;
  game_->request_stop();
  return true;
}

bool LaunchControl::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_requested_;
}

void LaunchControl::attach(std::shared_ptr<process::GameProcess> game) {
  std::lock_guard lock(mutex_);
  game_ = std::move(game);
  if (stop_requested_) game_->request_stop();
}

void LaunchContext::emit_game_error(const std::string& text) const {
  // The text is stored before the event goes out.
  outputs.set_error(installation.id, text);
  emit("game:error", serde::to_json(text));
}

}  // namespace fernwick::game::launch::steps
