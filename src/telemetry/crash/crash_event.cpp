#include "telemetry/crash/crash_event.h"

#include <chrono>
#include <random>

#include "serde/json.h"

namespace fernwick::telemetry::crash {

std::string new_event_id() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string id;
  for (int part = 0; part < 2; ++part) {
    std::uint64_t bits = generator();
    for (int digit = 0; digit < 16; ++digit, bits >>= 4) {
      id.push_back("0123456789abcdef"[bits & 0xF]);
    }
  }
  return id;
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string client_name() {
  const ClientInfo client;
  return client.name + "/" + client.version;
}

std::string envelope_text(const CrashEvent& event, std::string_view endpoint_text) {
  const std::string payload = serde::to_json(event);
  const ItemHead item{.length = payload.size()};
  return serde::to_json(EnvelopeHead{event.event_id, std::string(endpoint_text)}) + "\n" +
         serde::to_json(item) + "\n" + payload + "\n";
}

}  // namespace fernwick::telemetry::crash
