/*
 * Produces the pieces of a crash event, namely ids, times, the program image and stack frames, and
 * serialises a finished event into envelope text.
 */
#include "telemetry/crash/crash_event.h"

#include <chrono>
#include <random>

#include <fmt/format.h>

#include "serde/json.h"

namespace fernwick::telemetry::crash {

std::string new_event_id() {
  // One generator per thread, seeded on that thread's first call, so no lock is needed.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string id;
  for (int part = 0; part < 2; ++part) {
    std::uint64_t bits = generator();
    // Each 64-bit draw yields 16 digits, lowest four bits first; two draws make 32.
    for (int digit = 0; digit < 16; ++digit, bits >>= 4) {
      id.push_back("0123456789abcdef"[bits & 0xF]);
    }
  }
  return id;
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

DebugImage elf_image(std::string image_addr, std::string_view build_id) {
  DebugImage image;
  image.image_addr = std::move(image_addr);
  image.code_id = std::string(build_id);
  std::string bytes(build_id.substr(0, 32));
  // Padding a short build id keeps the fixed offsets below in range; a longer one was already cut
  // to 32 digits, though code_id keeps it whole.
  bytes.resize(32, '0');
  // Hex pairs of the first three GUID fields in reverse order, the rest as they stand.
  const auto pairs_reversed = [&](std::size_t from, std::size_t count) {
    std::string out;
    // Digits "00112233" come out as "33221100"; the unsigned index is tested before it is
    // decremented, so the loop ends after pair 0.
    for (std::size_t i = count; i-- > 0;) out += bytes.substr(from + 2 * i, 2);
    return out;
  };
  image.debug_id = pairs_reversed(0, 4) + "-" + pairs_reversed(8, 2) + "-" + pairs_reversed(12, 2) +
                   "-" + bytes.substr(16, 4) + "-" + bytes.substr(20, 12);
  return image;
}

Stacktrace stacktrace_of(const std::vector<std::uintptr_t>& addresses) {
  Stacktrace trace;
  for (auto address = addresses.rbegin(); address != addresses.rend(); ++address) {
    trace.frames.push_back({fmt::format("{:#x}", *address)});
  }
  return trace;
}

std::string client_name() {
  const ClientInfo client;
  return client.name + "/" + client.version;
}

std::string envelope_text(const CrashEvent& event, std::string_view endpoint_text) {
  // Serialised first because the item head needs its size in bytes; the closing newline is not
  // counted.
  const std::string payload = serde::to_json(event);
  const ItemHead item{.length = payload.size()};
  return serde::to_json(EnvelopeHead{event.event_id, std::string(endpoint_text)}) + "\n" +
         serde::to_json(item) + "\n" + payload + "\n";
}

}  // namespace fernwick::telemetry::crash
