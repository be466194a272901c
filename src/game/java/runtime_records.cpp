/*
 * Maps each JSON document onto its record types; nothing is caught here, so decoding errors reach
 * the caller.
 */
#include "game/java/runtime_records.h"

#include "serde/json.h"

namespace fernwick::game::java {

JavaRuntimeIndex decode_runtime_index(std::string_view text) {
  return serde::from_json<JavaRuntimeIndex>(text);
}

JavaRuntimeManifest decode_runtime_manifest(std::string_view text) {
  return serde::from_json<JavaRuntimeManifest>(text);
}

}  // namespace fernwick::game::java
