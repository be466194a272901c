/*
 * Reads any JSON with object keys in text order. The whole tree is read first, then a second pass
 * folds repeated keys at every level.
 */
#include "serde/ordered_value.h"

#include <string_view>
#include <unordered_map>

namespace fernwick::serde {
namespace {

// Collapses repeated keys of every object below `value`: the first place, the last value.
void unique_keys(Value& value) {
  if (value.is_array()) {
    for (Value& item : value.as_array()) unique_keys(item);
    return;
  }
  if (!value.is_object()) return;
  Value::Object& members = value.as_object();
  Value::Object kept;
  kept.reserve(members.size());
  std::unordered_map<std::string, std::size_t> place;
  for (Value::Member& member : members) {
    unique_keys(member.value);
    // The size of kept is the index a new member will get. For {"a":1,"b":2,"a":3} the second a
    // finds index 0, giving {"a":3,"b":2}.
    const auto [found, inserted] = place.try_emplace(member.key, kept.size());
    if (inserted) {
      kept.push_back(std::move(member));
    } else {
      kept[found->second].value = std::move(member.value);
    }
  }
  members = std::move(kept);
}

}  // namespace

void Codec<OrderedValue>::read(Reader& r, OrderedValue& out) {
  Value value = detail::read_value(r, false);
  unique_keys(value);
  out = OrderedValue(std::move(value));
}

}  // namespace fernwick::serde
