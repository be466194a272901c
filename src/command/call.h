#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace fernwick::command {

/// What the page sent with a call: a JSON text (normally an object whose members are the
/// arguments) or raw bytes.
struct Payload {
  enum class Kind { kJson, kBytes };
  Kind kind = Kind::kJson;
  std::string data;  ///< the JSON text, or the bytes unchanged

  static Payload json(std::string text) { return {Kind::kJson, std::move(text)}; }
  static Payload bytes(std::string data) { return {Kind::kBytes, std::move(data)}; }
};

/// One answer to the page: a JSON text, raw bytes, or a failure text (sent as a JSON string).
struct Answer {
  enum class Kind { kJson, kBytes, kError };
  Kind kind = Kind::kJson;
  std::string body;  ///< JSON text, the bytes, or the failure text itself (not yet quoted)

  static Answer json(std::string text) { return {Kind::kJson, std::move(text)}; }
  static Answer bytes(std::string data) { return {Kind::kBytes, std::move(data)}; }
  static Answer error(std::string text) { return {Kind::kError, std::move(text)}; }
  static Answer null() { return {Kind::kJson, "null"}; }
};

/// The answer of a call whose command failed: the failure's text, unchanged.
Answer answer_of_failure(std::exception_ptr failure);

/// One call of the page as the dispatcher and the command wrappers see it.
struct Call {
  std::string name;  ///< exactly as the page sent it
  Payload payload;
  std::string window;  ///< label of the calling window
};

/// The one-shot answer channel of a call. Answering consumes it; a resolver that is dropped
/// unanswered (a wrapper that lost its call) answers a failure instead of leaving the page
/// waiting forever.
class Resolver {
 public:
  using Sink = std::function<void(Answer)>;

  Resolver() = default;
  explicit Resolver(Sink sink) : state_(std::make_unique<State>(std::move(sink))) {}
  Resolver(Resolver&&) noexcept = default;
  /// A pending resolver that is replaced answers first, as a dropped one does.
  Resolver& operator=(Resolver&& other) noexcept;
  ~Resolver();

  /// Hands the answer over; every call after the first is ignored.
  void resolve(Answer answer);
  bool pending() const { return state_ != nullptr; }

 private:
  struct State {
    Sink sink;
  };
  std::unique_ptr<State> state_;
};

}  // namespace fernwick::command
