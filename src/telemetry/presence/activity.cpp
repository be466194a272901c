/*
 * Builds one Activity from the given texts and start time, with a fixed image and a single button;
 * the strings are moved in, not copied.
 */
#include "telemetry/presence/activity.h"

namespace fernwick::telemetry::presence {

Activity make_activity(std::string details, std::string button_label, std::string website,
                       std::int64_t now_seconds) {
  Activity activity;
  activity.details = std::move(details);
  activity.timestamps.start = now_seconds;
  activity.assets = {"icon", "Fernwick"};
  activity.buttons.push_back({std::move(button_label), std::move(website)});
  return activity;
}

}  // namespace fernwick::telemetry::presence
