/*
 * Folds a child version record into its parent in place, field by field, moving contents out of
 * the child instead of copying them. Optional groups that the parent lacks are taken over whole;
 * otherwise their entries are combined.
 */
#include "game/versions/version_merge.h"

#include <iterator>
#include <utility>

namespace fernwick::game::versions {

namespace {

// Leaves moved-from elements in `from`, so it must not be read afterwards, and the two vectors
// must be different objects.
template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
  to.reserve(to.size() + from.size());
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void merge_downloads(MinecraftVersionManifest& parent, MinecraftVersionManifest& child) {
  if (!child.downloads) return;
  if (!parent.downloads) {
    parent.downloads = std::move(child.downloads);
    return;
  }
  // Parent entries whose names the child does not mention are kept.
  for (auto& [name, item] : *child.downloads) (*parent.downloads)[name] = std::move(item);
}

// Unlike `minecraft_arguments`, which a child replaces outright, these lists are joined with the
// parent's entries first.
void merge_arguments(MinecraftVersionManifest& parent, MinecraftVersionManifest& child) {
  if (!child.arguments) return;
  if (!parent.arguments) {
    parent.arguments = std::move(child.arguments);
    return;
  }
  append(parent.arguments->game, child.arguments->game);
  append(parent.arguments->jvm, child.arguments->jvm);
}

}  // namespace

void merge_version_manifest(MinecraftVersionManifest& parent, MinecraftVersionManifest child) {
  if (!child.main_class.empty()) parent.main_class = std::move(child.main_class);
  if (child.minecraft_arguments) parent.minecraft_arguments = std::move(child.minecraft_arguments);
  append(parent.libraries, child.libraries);
  append(parent.extra_jars, child.extra_jars);
  merge_downloads(parent, child);
  merge_arguments(parent, child);
  if (child.logging) parent.logging = std::move(child.logging);
}

}  // namespace fernwick::game::versions
