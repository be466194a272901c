#pragma once

// One row of the bridge table: a command, the argument record the page would send for the
// seeded state, and the kind of answer it must give.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bridge_client.h"

namespace fernwick::test::bridge {

enum class Expect {
  kValue,    ///< 200 with the command's value
  kRefusal,  ///< 422 with a sentence: the row says why the table cannot make the state
  kEither,   ///< 200 or 422 with a sentence: the answer depends on the machine (the row says how)
};

struct Row {
  std::string command;
  nlohmann::json args;
  Expect expect = Expect::kValue;
  /// Why a refusal is the answer, or what the answer depends on.
  std::string why;
  /// A part of the refusal's sentence, when the row names one.
  std::string says;
  /// Arguments that name what an earlier row made (a snapshot, a lobby member): asked of the
  /// launcher just before the call, in place of `args`.
  std::function<nlohmann::json(const BridgeClient&)> late;
  /// What the player does while the call waits for them (a sign-in in the browser): made
  /// before the call, run beside it; the call's answer is awaited first, then the action.
  std::function<std::function<void()>()> alongside;
};

using Rows = std::vector<Row>;

inline Row value(std::string command, nlohmann::json args) {
  return {std::move(command), std::move(args), Expect::kValue, "", "", {}};
}

inline Row refusal(std::string command, nlohmann::json args, std::string why,
                   std::string says = "") {
  return {std::move(command), std::move(args), Expect::kRefusal,
          std::move(why),     std::move(says), {}};
}

/// A row whose arguments come from the launcher's state at its turn.
inline Row late(Row row, std::function<nlohmann::json(const BridgeClient&)> args) {
  row.late = std::move(args);
  return row;
}

/// A row the player answers while its call waits.
inline Row alongside(Row row, std::function<std::function<void()>()> action) {
  row.alongside = std::move(action);
  return row;
}

inline Row either(std::string command, nlohmann::json args, std::string why) {
  return {std::move(command), std::move(args), Expect::kEither, std::move(why), "", {}};
}

}  // namespace fernwick::test::bridge
