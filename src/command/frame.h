#pragma once

// The command frame: turns a typed command body into a dispatcher entry. A body never sees
// JSON or HTTP; it receives its declared arguments record and returns a value:
//
//   struct ToggleModArgs { std::string id; std::string file_name; };
//   template <> struct fernwick::serde::Record<ToggleModArgs> {
//     static constexpr std::string_view name = "ToggleModArgs";
//     static constexpr auto fields = std::tuple{field("id", &ToggleModArgs::id),
//                                               field("fileName", &ToggleModArgs::file_name)};
//   };
//   asio::awaitable<void> toggle_mod(ToggleModArgs args);
//
//   command::CommandTable content_commands() {
//     return {command::task_command("toggle_mod", &toggle_mod)};
//   }
//
// Arguments are read key by key in declaration order; the first failure answers
// "invalid args `KEY` for command `NAME`: TEXT" and the body does not run. The answer is the
// body's value written as JSON (`void` answers null, RawBytes answers the bytes unchanged); a
// thrown error answers its text as a JSON string.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/awaitable.hpp>

#include "command/command.h"
#include "core/error.h"
#include "serde/json.h"
#include "serde/ordered_value.h"
#include "serde/record.h"

namespace fernwick::command {

/// An answer of raw bytes, handed to the page unchanged.
struct RawBytes {
  std::string data;
};

/// Injected argument (key `window`): the window whose page made the call.
struct CallingWindow {
  std::string label;
};

/// The arguments record of a command that takes none.
struct NoArgs {};

/// The failure of one argument, already in its final form.
class ArgumentError : public Error {
 public:
  using Error::Error;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// "invalid args `{}` for command `{}`: {}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view text);

/// Parses the JSON payload once for all arguments; a payload that is not an object has no
/// members. `ordered` holds the same payload with every object's keys in the page's order, read
/// only when an argument is passed on as the page wrote it (`serde::OrderedValue`).
struct ParsedPayload {
  bool bytes = false;
  serde::Value value;
  serde::Value ordered;
};
ParsedPayload parse_payload(const Call& call, std::string_view first_key, bool keep_order);

template <class M>
constexpr bool kKeepsOrder =
    std::is_same_v<M, serde::OrderedValue> || std::is_same_v<M, std::optional<serde::OrderedValue>>;

template <class Args, class F>
void read_field(const Call& call, const ParsedPayload& payload, const F& field, Args& args) {
  using M = typename F::Member;
  auto& member = args.*(field.member);
  if constexpr (std::is_same_v<M, CallingWindow>) {
    member.label = call.window;
  } else {
    if (payload.bytes) {
      throw ArgumentError(invalid_args(
          field.key, call.name,
          fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                      "payload",
                      call.name, field.key)));
    }
    const serde::Value* value = (kKeepsOrder<M> ? payload.ordered : payload.value).find(field.key);
    if (value == nullptr) {
      if constexpr (IsOptional<M>::value) {
        member.reset();
        return;
      } else {
        if (field.has_default) {
          if (field.make_default != nullptr) member = field.make_default();
          return;
        }
        throw ArgumentError(
            invalid_args(field.key, call.name,
                         fmt::format("command {} missing required key {}", call.name, field.key)));
      }
    }
    try {
      serde::Codec<M>::read(*value, member);
    } catch (const serde::Error& error) {
      throw ArgumentError(invalid_args(field.key, call.name, error.what()));
    }
  }
}

template <class M>
constexpr bool kInjected = std::is_same_v<M, CallingWindow>;

template <class F>
using MemberOf = typename std::remove_cvref_t<F>::Member;

template <class Args>
constexpr bool kNeedsPayload = [] {
  if constexpr (std::is_same_v<Args, NoArgs>) {
    return false;
  } else {
    return std::apply([](const auto&... f) { return (!kInjected<MemberOf<decltype(f)>> || ...); },
                      serde::Record<Args>::fields);
  }
}();

template <class Args>
constexpr bool kNeedsOrder = [] {
  if constexpr (std::is_same_v<Args, NoArgs>) {
    return false;
  } else {
    return std::apply([](const auto&... f) { return (kKeepsOrder<MemberOf<decltype(f)>> || ...); },
                      serde::Record<Args>::fields);
  }
}();

/// The first key read from the payload: an unreadable payload fails there, because the
/// injected arguments before it cannot fail.
template <class Args>
std::string_view first_payload_key() {
  std::string_view key;
  std::apply(
      [&](const auto&... f) {
        ((key = key.empty() && !kInjected<MemberOf<decltype(f)>> ? f.key : key), ...);
      },
      serde::Record<Args>::fields);
  return key;
}

/// Reads the arguments record from the call; throws ArgumentError with the final text.
template <class Args>
Args read_args(const Call& call) {
  Args args{};
  if constexpr (!std::is_same_v<Args, NoArgs>) {
    ParsedPayload payload;
    if (kNeedsPayload<Args>)
      payload = parse_payload(call, first_payload_key<Args>(), kNeedsOrder<Args>);
    std::apply([&](const auto&... f) { (read_field(call, payload, f, args), ...); },
               serde::Record<Args>::fields);
  }
  return args;
}

/// The body's value as the answer.
template <class R>
Answer answer_of(R&& value) {
  using V = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<V, RawBytes>) {
    return Answer::bytes(std::move(value.data));
  } else {
    try {
      return Answer::json(serde::to_json(value));
    } catch (const std::exception& error) {
      return Answer::error(error.what());
    }
  }
}

template <class Args, class R>
boost::asio::awaitable<Answer> run_task(boost::asio::awaitable<R> (*body)(Args), Call call) {
  try {
    Args args = read_args<Args>(call);
    if constexpr (std::is_void_v<R>) {
      co_await body(std::move(args));
      co_return Answer::null();
    } else {
      co_return answer_of(co_await body(std::move(args)));
    }
  } catch (...) {
    co_return answer_of_failure(std::current_exception());
  }
}

template <class Args, class R>
Answer run_direct(R (*body)(Args), const Call& call) {
  try {
    Args args = read_args<Args>(call);
    if constexpr (std::is_void_v<R>) {
      body(std::move(args));
      return Answer::null();
    } else {
      return answer_of(body(std::move(args)));
    }
  } catch (...) {
    return answer_of_failure(std::current_exception());
  }
}

template <class R>
boost::asio::awaitable<Answer> run_task_without_args(boost::asio::awaitable<R> (*body)()) {
  try {
    if constexpr (std::is_void_v<R>) {
      co_await body();
      co_return Answer::null();
    } else {
      co_return answer_of(co_await body());
    }
  } catch (...) {
    co_return answer_of_failure(std::current_exception());
  }
}

template <class R>
Answer run_direct_without_args(R (*body)()) {
  try {
    if constexpr (std::is_void_v<R>) {
      body();
      return Answer::null();
    } else {
      return answer_of(body());
    }
  } catch (...) {
    return answer_of_failure(std::current_exception());
  }
}

}  // namespace detail

/// A task command from a body taking its declared arguments record.
template <class Args, class R>
Command task_command(std::string_view name, boost::asio::awaitable<R> (*body)(Args)) {
  return Command{name, {}, [body](Call call) { return detail::run_task(body, std::move(call)); }};
}

/// A task command from a body without arguments (it accepts any payload).
template <class R>
Command task_command(std::string_view name, boost::asio::awaitable<R> (*body)()) {
  return Command{name, {}, [body](Call) { return detail::run_task_without_args(body); }};
}

/// A direct command (answered inside the dispatcher) from a body taking its arguments record.
template <class Args, class R>
Command direct_command(std::string_view name, R (*body)(Args)) {
  return Command{name, [body](const Call& call) { return detail::run_direct(body, call); }, {}};
}

/// A direct command from a body without arguments.
template <class R>
Command direct_command(std::string_view name, R (*body)()) {
  return Command{name, [body](const Call&) { return detail::run_direct_without_args(body); }, {}};
}

}  // namespace fernwick::command
