#include "telemetry/crash/crash_event.h"

#include <chrono>
#include <random>

#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::telemetry::crash {
namespace {

constexpr std::string_view kVersion = "2.0.7";

serde::Value exception_value(const SignalException& exception) {
  serde::Value::Array frames;
  // The service lists frames outermost first.
  for (auto address = exception.instruction_addrs.rbegin();
       address != exception.instruction_addrs.rend(); ++address) {
    frames.emplace_back(serde::Value::Object{{"instruction_addr", *address}});
  }
  serde::Value::Object signal_meta{{"number", exception.signal_number}, {"name", exception.type}};
  serde::Value::Object one{
      {"type", exception.type},
      {"value", exception.value},
      {"mechanism",
       serde::Value::Object{{"type", exception.mechanism},
                            {"handled", exception.handled},
                            {"meta", serde::Value::Object{{"signal", std::move(signal_meta)}}}}},
  };
  if (!frames.empty()) {
    one.emplace_back("stacktrace", serde::Value::Object{{"frames", std::move(frames)}});
  }
  return serde::Value::Object{{"values", serde::Value::Array{std::move(one)}}};
}

}  // namespace

std::string new_event_id() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string id;
  for (int part = 0; part < 2; ++part) {
    std::uint64_t bits = generator();
    for (int digit = 0; digit < 16; ++digit, bits >>= 4)
      id.push_back("0123456789abcdef"[bits & 0xF]);
  }
  return id;
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string client_name() { return "fernwick.native/" + std::string(kVersion); }

std::string event_json(const CrashEvent& event) {
  serde::Value::Object object{
      {"event_id", event.event_id}, {"timestamp", event.timestamp},
      {"platform", "native"},       {"level", event.level},
      {"release", event.release},   {"environment", event.environment},
  };
  if (event.logger) object.emplace_back("logger", *event.logger);
  if (event.message) {
    object.emplace_back("message", serde::Value::Object{{"formatted", *event.message}});
  }
  serde::Value::Object tags;
  for (const auto& [key, value] : event.tags) tags.emplace_back(key, value);
  object.emplace_back("tags", std::move(tags));
  object.emplace_back("breadcrumbs", serde::to_value(BreadcrumbList{event.breadcrumbs}));
  if (event.exception) object.emplace_back("exception", exception_value(*event.exception));
  object.emplace_back(
      "sdk", serde::Value::Object{{"name", "fernwick.native"}, {"version", std::string(kVersion)}});
  return serde::to_json(serde::Value(std::move(object)));
}

std::string envelope_text(const CrashEvent& event, std::string_view endpoint_text) {
  const std::string payload = event_json(event);
  serde::Value::Object head{{"event_id", event.event_id}, {"dsn", std::string(endpoint_text)}};
  serde::Value::Object item{{"type", "event"},
                            {"length", static_cast<std::uint64_t>(payload.size())},
                            {"content_type", "application/json"}};
  return serde::to_json(serde::Value(std::move(head))) + "\n" +
         serde::to_json(serde::Value(std::move(item))) + "\n" + payload + "\n";
}

}  // namespace fernwick::telemetry::crash
