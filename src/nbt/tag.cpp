/*
 * Holds the lookup, update and comparison of tag containers. Lookup is a linear scan in stored
 * order, so the first of several equal names wins.
 */
#include "nbt/tag.h"

namespace fernwick::nbt {

std::size_t List::size() const {
  return std::visit([](const auto& elements) { return elements.size(); }, items);
}

std::vector<Tag>* List::tags() { return std::get_if<std::vector<Tag>>(&items); }
const std::vector<Tag>* List::tags() const { return std::get_if<std::vector<Tag>>(&items); }

// Two empty lists with different element types are unequal.
bool List::operator==(const List& other) const {
  return element_type == other.element_type && items == other.items;
}

const Tag* Compound::find(std::string_view name) const {
  for (const auto& [key, tag] : entries) {
    if (key == name) return &tag;
  }
  return nullptr;
}

Tag* Compound::find(std::string_view name) {
  for (auto& [key, tag] : entries) {
    if (key == name) return &tag;
  }
  return nullptr;
}

void Compound::set(std::string_view name, Tag value) {
  // Assigning in place keeps the entry's position in the file; a duplicate name further back stays
  // untouched.
  if (Tag* existing = find(name)) {
    *existing = std::move(value);
    return;
  }
  entries.emplace_back(std::string(name), std::move(value));
}

bool Compound::operator==(const Compound& other) const { return entries == other.entries; }

}  // namespace fernwick::nbt
