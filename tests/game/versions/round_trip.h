#pragma once

#include <string>
#include <string_view>

#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::game::versions {

/// `text` read as a T and written again, or the whole error text of the read.
template <class T>
std::string round_trip(std::string_view text) {
  try {
    return serde::to_json(serde::from_json<T>(text));
  } catch (const serde::Error& e) {
    return e.what();
  }
}

}  // namespace fernwick::game::versions
