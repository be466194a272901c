#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "content/providers/curseforge/curseforge_records.h"
#include "content/providers/provider_records.h"
#include "core/set_once.h"

namespace fernwick::content::providers::curseforge {

/// The game's category list, loaded at most once per process: one caller at a time loads it,
/// the others wait for that load; a failed load is not kept, so the next caller loads again.
class CurseForgeCategoryList {
 public:
  using Categories = std::vector<CurseForgeCategory>;
  using Load = std::function<boost::asio::awaitable<Categories>()>;

  explicit CurseForgeCategoryList(Load load);

  /// The stored list, loading it first when needed; the load's error passes through.
  boost::asio::awaitable<const Categories*> get();

 private:
  using Waiter = std::shared_ptr<
      boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>>;
  void release();

  Load load_;
  SetOnce<Categories> stored_{"CurseForge categories not loaded",
                              "CurseForge categories already loaded"};
  std::mutex mutex_;
  bool loading_ = false;
  std::vector<Waiter> waiters_;
};

/// The process's list: GET "/categories?gameId=432", label "CurseForge categories".
CurseForgeCategoryList& curseforge_category_list();

/// The top-level categories of a class, in list order: `classId` and `parentCategoryId` both
/// the class, not a class itself; each as its slug (the id the page searches by) and its name.
std::vector<ModificationCategory> categories_of_class(
    const std::vector<CurseForgeCategory>& categories, std::int64_t class_id);

}  // namespace fernwick::content::providers::curseforge
