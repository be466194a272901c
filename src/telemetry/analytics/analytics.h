#pragma once

#include <boost/asio/any_io_executor.hpp>

#include "telemetry/analytics/analytics_wiring.h"

namespace fernwick::telemetry::analytics {

/// Installs what the launcher's analytics read (at start-up, before start_analytics).
void configure_analytics(AnalyticsWiring wiring);

/// Spawns the start event and the websocket task on `executor`, once per run; nothing waits
/// for them. The websocket's stage is marked right after its task was spawned.
void start_analytics(boost::asio::any_io_executor executor);

/// After every settings save: telemetry turned off closes the websocket at once.
void follow_enable_telemetry(bool enabled);

}  // namespace fernwick::telemetry::analytics
