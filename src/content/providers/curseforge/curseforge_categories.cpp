/*
 * Loads the category list through one loader at a time and picks a class's top-level entries from
 * it. A caller in get() takes the stored list, becomes the loader, or queues a channel and looks
 * again once woken. mutex_ guards loading_ and waiters_ and is released before each co_await.
 */
#include "content/providers/curseforge/curseforge_categories.h"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "content/providers/curseforge/curseforge_endpoint.h"
#include "net/http/request.h"

namespace fernwick::content::providers::curseforge {
namespace asio = boost::asio;

CurseForgeCategoryList::CurseForgeCategoryList(Load load) : load_(std::move(load)) {}

asio::awaitable<const CurseForgeCategoryList::Categories*> CurseForgeCategoryList::get() {
  const auto executor = co_await asio::this_coro::executor;
  for (;;) {
    if (const auto* list = stored_.try_get()) co_return list;
    Waiter waiter;
    {
      std::lock_guard lock(mutex_);
      // Looks again under the lock, because a load may have finished since the first look.
      if (const auto* list = stored_.try_get()) co_return list;
      if (loading_) {
        // Capacity 1 keeps the wake-up when release() sends before this caller starts to receive;
        // with capacity 0 it would be lost.
        waiter = std::make_shared<Waiter::element_type>(executor, 1);
        waiters_.push_back(waiter);
      } else {
        loading_ = true;
      }
    }
    if (waiter) {
      // The load in hand ended; look again (a failed one left the permit to the next caller).
      co_await waiter->async_receive(asio::use_awaitable);
      continue;
    }
    try {
      stored_.try_set(co_await load_());
    } catch (...) {
      release();
      throw;
    }
    release();
  }
}

void CurseForgeCategoryList::release() {
  std::vector<Waiter> waiters;
  {
    std::lock_guard lock(mutex_);
    loading_ = false;
    waiters.swap(waiters_);
  }
  for (const Waiter& waiter : waiters) waiter->try_send(boost::system::error_code());
}

CurseForgeCategoryList& curseforge_category_list() {
  static CurseForgeCategoryList list([]() -> asio::awaitable<CurseForgeCategoryList::Categories> {
    auto answer = co_await net::http::request_json<CfCategoriesResponse>(
        curseforge_request_options("/categories?gameId=432", "CurseForge categories"));
    co_return std::move(answer.data);
  });
  return list;
}

std::vector<ModificationCategory> categories_of_class(
    const std::vector<CurseForgeCategory>& categories, std::int64_t class_id) {
  std::vector<ModificationCategory> kept;
  for (const auto& category : categories) {
    // With class 6, an entry with classId 6 and parentCategoryId 6 stays, while one with
    // parentCategoryId 420 sits deeper in the tree and is dropped.
    if (category.class_id == class_id && category.parent_category_id == class_id &&
        !category.is_class) {
      kept.push_back({category.slug, category.name});
    }
  }
  return kept;
}

}  // namespace fernwick::content::providers::curseforge
