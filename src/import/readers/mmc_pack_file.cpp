#include "import/readers/mmc_pack_file.h"

#include <exception>

#include "import/instance/json_file.h"
#include "import/readers/mmc_pack.h"
#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::import::readers {

std::optional<std::vector<PackComponent>> read_mmc_pack(const std::filesystem::path& file) {
  const auto text = instance::read_json_text(file);
  if (!text) return std::nullopt;
  MmcPack pack;
  serde::Value tree;
  try {
    // Read from the text, which still shows a repeated key; a tree keeps only its last value.
    pack = serde::from_json<MmcPack>(*text);
    // `version` is no key of the record: it is looked up in the same text read as a tree, whose
    // "components" array has the record's components at the same places.
    tree = serde::parse_value(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const serde::Value* listed = tree.find("components");
  std::vector<PackComponent> components;
  components.reserve(pack.components.size());
  for (std::size_t i = 0; i < pack.components.size(); ++i) {
    MmcComponent& read = pack.components[i];
    PackComponent& component = components.emplace_back();
    component.uid = std::move(read.uid);
    if (read.cached_version) {
      component.version = std::move(*read.cached_version);
      continue;
    }
    if (listed == nullptr || !listed->is_array() || i >= listed->as_array().size()) continue;
    const serde::Value* version = listed->as_array()[i].find("version");
    if (version != nullptr && version->is_string()) component.version = version->as_string();
  }
  return components;
}

}  // namespace fernwick::import::readers
