/*
 * Derives a small reconnect delay from the wall clock alone, without a random generator.
 */
#include "net/websocket/reconnect_jitter.h"

namespace fernwick::net::websocket {

std::chrono::milliseconds reconnect_jitter(std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch.count() < 0) return std::chrono::milliseconds(0);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // At 1,234,567 ms this gives 567 % 400 = 167 ms.
  return std::chrono::milliseconds((millis % 1000) % 400);
}

}  // namespace fernwick::net::websocket
