#include "game/versions/versions_repository.h"

#include <mutex>
#include <utility>

namespace fernwick::game::versions {

VersionRepositorySlot VERSION_REPOSITORY;

std::shared_ptr<const VersionsRepository> VersionRepositorySlot::current() const {
  std::shared_lock lock(mutex_);
  return current_;
}

void VersionRepositorySlot::publish(VersionsRepository repository) {
  auto fresh = std::make_shared<const VersionsRepository>(std::move(repository));
  std::unique_lock lock(mutex_);
  current_.swap(fresh);
  // `fresh` now holds the previous repository and is released after the lock.
}

std::shared_ptr<const VersionsRepository> current_versions_repository() {
  return VERSION_REPOSITORY.current();
}

}  // namespace fernwick::game::versions
