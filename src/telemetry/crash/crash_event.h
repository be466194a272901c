#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_configuration.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

// The event of a crash report in the form the service reads.

namespace fernwick::telemetry::crash {

/// One breadcrumb: a warning or info record that happened before a report.
struct Breadcrumb {
  double timestamp = 0;  ///< Unix seconds
  std::string level;     ///< "warning" or "info"
  std::string category;  ///< the log target
  std::string message;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::Breadcrumb> {
  using T = fernwick::telemetry::crash::Breadcrumb;
  static constexpr std::string_view name = "Breadcrumb";
  static constexpr auto fields =
      std::tuple{field("timestamp", &T::timestamp), field("level", &T::level),
                 field("category", &T::category), field("message", &T::message)};
};

namespace fernwick::telemetry::crash {

struct BreadcrumbList {
  std::vector<Breadcrumb> values;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::BreadcrumbList> {
  using T = fernwick::telemetry::crash::BreadcrumbList;
  static constexpr std::string_view name = "BreadcrumbList";
  static constexpr auto fields = std::tuple{field("values", &T::values)};
};

namespace fernwick::telemetry::crash {

/// The text of a report.
struct EventMessage {
  std::string formatted;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::EventMessage> {
  using T = fernwick::telemetry::crash::EventMessage;
  static constexpr std::string_view name = "EventMessage";
  static constexpr auto fields = std::tuple{field("formatted", &T::formatted)};
};

namespace fernwick::telemetry::crash {

/// The signal that ended a process.
struct SignalMeta {
  int number = 0;
  std::string name;  ///< "SIGSEGV"
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::SignalMeta> {
  using T = fernwick::telemetry::crash::SignalMeta;
  static constexpr std::string_view name = "SignalMeta";
  static constexpr auto fields = std::tuple{field("number", &T::number), field("name", &T::name)};
};

namespace fernwick::telemetry::crash {

struct MechanismMeta {
  SignalMeta signal;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::MechanismMeta> {
  using T = fernwick::telemetry::crash::MechanismMeta;
  static constexpr std::string_view name = "MechanismMeta";
  static constexpr auto fields = std::tuple{field("signal", &T::signal)};
};

namespace fernwick::telemetry::crash {

/// How the exception was caught: by the fatal-signal handler, not handled by the program.
struct Mechanism {
  std::string type = "signalhandler";
  bool handled = false;
  MechanismMeta meta;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::Mechanism> {
  using T = fernwick::telemetry::crash::Mechanism;
  static constexpr std::string_view name = "Mechanism";
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("handled", &T::handled), field("meta", &T::meta)};
};

namespace fernwick::telemetry::crash {

struct StackFrame {
  std::string instruction_addr;  ///< "0x…"
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::StackFrame> {
  using T = fernwick::telemetry::crash::StackFrame;
  static constexpr std::string_view name = "StackFrame";
  static constexpr auto fields = std::tuple{field("instruction_addr", &T::instruction_addr)};
};

namespace fernwick::telemetry::crash {

/// Frames outermost first.
struct Stacktrace {
  std::vector<StackFrame> frames;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::Stacktrace> {
  using T = fernwick::telemetry::crash::Stacktrace;
  static constexpr std::string_view name = "Stacktrace";
  static constexpr auto fields = std::tuple{field("frames", &T::frames)};
};

namespace fernwick::telemetry::crash {

/// The thread that logged an error, with its stack at that moment.
struct ThreadInfo {
  bool current = true;
  bool crashed = false;
  Stacktrace stacktrace;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::ThreadInfo> {
  using T = fernwick::telemetry::crash::ThreadInfo;
  static constexpr std::string_view name = "ThreadInfo";
  static constexpr auto fields =
      std::tuple{field("current", &T::current), field("crashed", &T::crashed),
                 field("stacktrace", &T::stacktrace)};
};

namespace fernwick::telemetry::crash {

struct ThreadList {
  std::vector<ThreadInfo> values;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::ThreadList> {
  using T = fernwick::telemetry::crash::ThreadList;
  static constexpr std::string_view name = "ThreadList";
  static constexpr auto fields = std::tuple{field("values", &T::values)};
};

namespace fernwick::telemetry::crash {

/// The fatal signal of a crash report.
struct ExceptionValue {
  std::string type;   ///< "SIGSEGV"
  std::string value;  ///< "Fatal signal SIGSEGV (11) at address 0x0"
  Mechanism mechanism;
  std::optional<Stacktrace> stacktrace;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::ExceptionValue> {
  using T = fernwick::telemetry::crash::ExceptionValue;
  static constexpr std::string_view name = "ExceptionValue";
  static constexpr auto fields = std::tuple{field("type", &T::type), field("value", &T::value),
                                            field("mechanism", &T::mechanism),
                                            field("stacktrace", &T::stacktrace).skip_if_absent()};
};

namespace fernwick::telemetry::crash {

struct ExceptionList {
  std::vector<ExceptionValue> values;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::ExceptionList> {
  using T = fernwick::telemetry::crash::ExceptionList;
  static constexpr std::string_view name = "ExceptionList";
  static constexpr auto fields = std::tuple{field("values", &T::values)};
};

namespace fernwick::telemetry::crash {

/// The name and version of the client that sent a report.
struct ClientInfo {
  std::string name = "fernwick.native";
  std::string version{kAppConfiguration.identity.version};
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::ClientInfo> {
  using T = fernwick::telemetry::crash::ClientInfo;
  static constexpr std::string_view name = "ClientInfo";
  static constexpr auto fields = std::tuple{field("name", &T::name), field("version", &T::version)};
};

namespace fernwick::telemetry::crash {

/// The program's code in memory, so that instruction addresses can be symbolicated.
struct DebugImage {
  std::string type = "elf";
  std::string image_addr;  ///< "0x…"
  std::string code_id;     ///< the build id
  std::string debug_id;    ///< the build id read as a GUID
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::DebugImage> {
  using T = fernwick::telemetry::crash::DebugImage;
  static constexpr std::string_view name = "DebugImage";
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("image_addr", &T::image_addr),
                 field("code_id", &T::code_id), field("debug_id", &T::debug_id)};
};

namespace fernwick::telemetry::crash {

struct DebugMeta {
  std::vector<DebugImage> images;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::DebugMeta> {
  using T = fernwick::telemetry::crash::DebugMeta;
  static constexpr std::string_view name = "DebugMeta";
  static constexpr auto fields = std::tuple{field("images", &T::images)};
};

namespace fernwick::telemetry::crash {

/// A report as the service files it. It names no user, host or address.
struct CrashEvent {
  std::string event_id;  ///< 32 lower-case hex digits
  double timestamp = 0;  ///< Unix seconds
  std::string platform = "native";
  std::string level;  ///< "error" or "fatal"
  std::optional<std::string> logger;
  std::optional<EventMessage> message;
  std::string release;
  std::string environment;
  std::map<std::string, std::string> tags;
  BreadcrumbList breadcrumbs;
  std::optional<ExceptionList> exception;
  std::optional<ThreadList> threads;
  std::optional<DebugMeta> debug_meta;
  ClientInfo sdk;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::CrashEvent> {
  using T = fernwick::telemetry::crash::CrashEvent;
  static constexpr std::string_view name = "CrashEvent";
  static constexpr auto fields = std::tuple{
      field("event_id", &T::event_id),
      field("timestamp", &T::timestamp),
      field("platform", &T::platform),
      field("level", &T::level),
      field("logger", &T::logger).skip_if_absent(),
      field("message", &T::message).skip_if_absent(),
      field("release", &T::release),
      field("environment", &T::environment),
      field("tags", &T::tags),
      field("breadcrumbs", &T::breadcrumbs),
      field("exception", &T::exception).skip_if_absent(),
      field("threads", &T::threads).skip_if_absent(),
      field("debug_meta", &T::debug_meta).skip_if_absent(),
      field("sdk", &T::sdk),
  };
};

namespace fernwick::telemetry::crash {

/// The first line of an envelope.
struct EnvelopeHead {
  std::string event_id;
  std::string dsn;  ///< the endpoint the envelope is meant for
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::EnvelopeHead> {
  using T = fernwick::telemetry::crash::EnvelopeHead;
  static constexpr std::string_view name = "EnvelopeHead";
  static constexpr auto fields = std::tuple{field("event_id", &T::event_id), field("dsn", &T::dsn)};
};

namespace fernwick::telemetry::crash {

/// The line before an item of an envelope.
struct ItemHead {
  std::string type = "event";
  std::uint64_t length = 0;  ///< of the item's line in bytes
  std::string content_type = "application/json";
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::ItemHead> {
  using T = fernwick::telemetry::crash::ItemHead;
  static constexpr std::string_view name = "ItemHead";
  static constexpr auto fields = std::tuple{field("type", &T::type), field("length", &T::length),
                                            field("content_type", &T::content_type)};
};

namespace fernwick::telemetry::crash {

/// The program's image for a build id (hex) loaded at `image_addr`; its debug id is the first
/// 16 bytes of the build id read as a little-endian GUID.
DebugImage elf_image(std::string image_addr, std::string_view build_id);

/// `addresses` (innermost first) as frames in the service's order, outermost first.
Stacktrace stacktrace_of(const std::vector<std::uintptr_t>& addresses);

/// A fresh random event id.
std::string new_event_id();

/// Unix seconds now, with fractions.
double unix_now();

/// The name and version this client gives the service ("fernwick.native/2.0.7").
std::string client_name();

/// One envelope holding `event`: the envelope head, the item head and the event, one line each.
std::string envelope_text(const CrashEvent& event, std::string_view endpoint_text);

/// The content type of an envelope.
inline constexpr std::string_view kEnvelopeContentType = "application/x-sentry-envelope";

}  // namespace fernwick::telemetry::crash
