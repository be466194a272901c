#pragma once

// Reads the envelopes a fake crash-report service received.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fake_http_server.h"

namespace fernwick::telemetry::crash {

/// The three lines of an envelope holding one event.
struct ReceivedEnvelope {
  nlohmann::json head;
  nlohmann::json item;
  nlohmann::json event;
  std::string event_text;
};

inline ReceivedEnvelope read_envelope(const std::string& body) {
  ReceivedEnvelope envelope;
  const auto first = body.find('\n');
  const auto second = body.find('\n', first + 1);
  envelope.head = nlohmann::json::parse(body.substr(0, first));
  envelope.item = nlohmann::json::parse(body.substr(first + 1, second - first - 1));
  envelope.event_text = body.substr(second + 1);
  if (envelope.event_text.ends_with('\n')) envelope.event_text.pop_back();
  envelope.event = nlohmann::json::parse(envelope.event_text);
  return envelope;
}

/// The endpoint of project 77 with the key "pubkey" on `server`.
inline std::string endpoint_of(const test::FakeHttpServer& server) {
  return "http://pubkey@" + server.address() + ":" + std::to_string(server.port()) + "/77";
}

inline constexpr const char* kEnvelopePath = "/api/77/envelope/";

}  // namespace fernwick::telemetry::crash
